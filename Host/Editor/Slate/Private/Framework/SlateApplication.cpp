/*
 * Keeps one headless application in a function-local static and tracks its open windows in a
 * single array, in the order they were added. AddWindow gives each window a new FGenericWindow and
 * then calls the window-opened observer. AddModalWindow adds the window, hands it to the oldest
 * queued modal handler, and closes it afterwards if the handler left it open. RequestDestroyWindow
 * removes a window's children before the window itself and drops its native window. The handler
 * queue and the observer are file statics shared with FSlateApplicationTestControl, so they
 * persist across Shutdown and Create.
 */
#include "Framework/Application/SlateApplication.h"

#include "Logging/LogMacros.h"
#include "Tests/SlateApplicationTestControl.h"
#include "Widgets/SWindow.h"

#include <deque>
#include <memory>

DEFINE_LOG_CATEGORY_STATIC(LogSlate, Log, All);

namespace
{
	std::unique_ptr<FSlateApplication>& ApplicationInstance()
	{
		static std::unique_ptr<FSlateApplication> Instance;
		return Instance;
	}

	std::deque<FSlateApplicationTestControl::FModalHandler>& ModalHandlers()
	{
		static std::deque<FSlateApplicationTestControl::FModalHandler> Handlers;
		return Handlers;
	}

	FSlateApplicationTestControl::FModalHandler& WindowOpenedObserver()
	{
		static FSlateApplicationTestControl::FModalHandler Observer;
		return Observer;
	}
} // namespace

void SWindow::Construct(const FArguments& InArgs)
{
	Title = InArgs._Title;
	ClientSize = InArgs._ClientSize;
	SizingRule = InArgs._SizingRule;
	bSupportsMaximize = InArgs._SupportsMaximize;
	bSupportsMinimize = InArgs._SupportsMinimize;
	ChildSlot[InArgs._Content.Widget];
}

void SWindow::RequestDestroyWindow()
{
	if (FSlateApplication::IsInitialized())
	{
		FSlateApplication::Get().RequestDestroyWindow(StaticCastSharedRef<SWindow>(AsShared()));
	}
}

void FSlateApplication::Create()
{
	// Create does nothing when an application already exists, so a second call keeps the current
	// windows.
	if (!ApplicationInstance())
	{
		ApplicationInstance().reset(new FSlateApplication());
	}
}

bool FSlateApplication::IsInitialized()
{
	return ApplicationInstance() != nullptr;
}

FSlateApplication& FSlateApplication::Get()
{
	// Get does not create the application: Create must run first, or the check fails.
	check(IsInitialized());
	return *ApplicationInstance();
}

void FSlateApplication::Shutdown()
{
	// Destroys the application and its window list. Queued modal handlers and the observer stay
	// set.
	ApplicationInstance().reset();
}

TSharedRef<SWindow> FSlateApplication::AddWindow(TSharedRef<SWindow> InWindow, const bool)
{
	Windows.Add(InWindow);
	// Each add replaces the native window, so every open window gets its own OS handle.
	// RequestDestroyWindow resets it.
	InWindow->NativeWindow = MakeShared<FGenericWindow>();
	if (WindowOpenedObserver())
	{
		WindowOpenedObserver()(InWindow);
	}
	return InWindow;
}

TSharedRef<SWindow> FSlateApplication::AddWindowAsNativeChild(TSharedRef<SWindow> InWindow, TSharedRef<SWindow> InParentWindow, const bool bShowImmediately)
{
	InWindow->ParentWindow = InParentWindow;
	return AddWindow(InWindow, bShowImmediately);
}

void FSlateApplication::AddModalWindow(TSharedRef<SWindow> InWindow, const TSharedPtr<const SWidget> InParentWidget, bool)
{
	InWindow->bIsModal = true;
	// The window holding the parent widget owns the modal one, as on screen.
	if (InParentWidget.IsValid())
	{
		InWindow->ParentWindow = FindWidgetWindow(InParentWidget.ToSharedRef());
	}
	AddWindow(InWindow);
	if (ModalHandlers().empty())
	{
		UE_LOG(LogSlate, Error, TEXT("Modal window '%s' opened with no handler to answer it"), *InWindow->GetTitle().ToString());
	}
	else
	{
		// The handler is moved out and popped before it runs. A handler that opens another modal
		// window therefore gives that window the next queued handler, not itself.
		const FSlateApplicationTestControl::FModalHandler Handler = MoveTemp(ModalHandlers().front());
		ModalHandlers().pop_front();
		Handler(InWindow);
	}
	// The caller resumes only once the window is gone, as a modal loop returns when it closes.
	if (Windows.Contains(InWindow))
	{
		// If the handler already closed the window, Contains is false and the window is not
		// destroyed a second time.
		RequestDestroyWindow(InWindow);
	}
}

void FSlateApplication::RequestDestroyWindow(TSharedRef<SWindow> InWindowToDestroy)
{
	// Children go with their parent.
	for (int32 Index = Windows.Num() - 1; Index >= 0; --Index)
	{
		// Parents are matched by address. The loop walks from the back, so removing Windows[Index]
		// in the recursive call does not shift the lower entries still to visit.
		if (Windows[Index]->GetParentWindow().Get() == &InWindowToDestroy.Get())
		{
			RequestDestroyWindow(Windows[Index]);
		}
	}
	// Remove drops every copy of the window. Destroying a window that is not listed only clears
	// its native window.
	Windows.Remove(InWindowToDestroy);
	InWindowToDestroy->NativeWindow.Reset();
}

namespace
{
	// Depth-first search by address through GetChildWidgets. Root is tested first, so a window
	// counts as holding itself.
	bool TreeHolds(const TSharedRef<SWidget>& Root, const SWidget* Target)
	{
		if (&Root.Get() == Target)
		{
			return true;
		}
		for (const TSharedRef<SWidget>& Child : Root->GetChildWidgets())
		{
			if (TreeHolds(Child, Target))
			{
				return true;
			}
		}
		return false;
	}
} // namespace

TSharedPtr<SWindow> FSlateApplication::FindWidgetWindow(TSharedRef<const SWidget> InWidget) const
{
	// Innermost first: a widget of a child window is not also claimed by its parent.
	for (int32 Index = Windows.Num() - 1; Index >= 0; --Index)
	{
		if (TreeHolds(Windows[Index], &InWidget.Get()))
		{
			return Windows[Index];
		}
	}
	return nullptr;
}

TSharedPtr<SWindow> FSlateApplication::GetActiveModalWindow() const
{
	// Scans from the newest window, so a modal window opened from inside another modal window is
	// returned.
	for (int32 Index = Windows.Num() - 1; Index >= 0; --Index)
	{
		if (Windows[Index]->IsModalWindow())
		{
			return Windows[Index];
		}
	}
	return nullptr;
}

void FSlateApplicationTestControl::QueueModalHandler(FModalHandler Handler)
{
	ModalHandlers().push_back(MoveTemp(Handler));
}

int32 FSlateApplicationTestControl::GetNumQueuedModalHandlers()
{
	return static_cast<int32>(ModalHandlers().size());
}

void FSlateApplicationTestControl::ClearModalHandlers()
{
	// Clears only the queue; the window-opened observer stays set.
	ModalHandlers().clear();
}

void FSlateApplicationTestControl::SetWindowOpenedObserver(FModalHandler Observer)
{
	// Passing an unset function turns the observer off, because AddWindow calls it only when it is
	// set.
	WindowOpenedObserver() = MoveTemp(Observer);
}
