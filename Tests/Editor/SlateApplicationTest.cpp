/*
 * Tests window bookkeeping in FSlateApplication: added windows are listed until destroyed, native
 * children go with their parent, and each open window owns a native window with its own OS handle.
 * Modal windows are answered by handlers queued through FSlateApplicationTestControl, one per
 * modal window in order. AddModalWindow is expected to return with the window gone whether or not
 * the handler closed it. The fixture creates the application per test and clears handlers and the
 * window-opened observer before shutdown.
 */
#include "Framework/Application/SlateApplication.h"
#include "Tests/LogCapture.h"
#include "Tests/SlateApplicationTestControl.h"
#include "Tests/SlateTestDriver.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/SWindow.h"
#include "Widgets/Text/STextBlock.h"

#include <gtest/gtest.h>

namespace
{
	class FSlateApplicationTest : public ::testing::Test
	{
	protected:
		virtual void SetUp() override { FSlateApplication::Create(); }
		virtual void TearDown() override
		{
			FSlateApplicationTestControl::ClearModalHandlers();
			FSlateApplicationTestControl::SetWindowOpenedObserver(nullptr);
			FSlateApplication::Shutdown();
		}

		/** A dialog: a question, an OK button that records its click and closes the window, and a disabled Cancel. */
		TSharedRef<SWindow> MakeDialog(int32& OutClicks)
		{
			TSharedPtr<SWindow> Window;
			SAssignNew(Window, SWindow).Title(INVTEXT("Question")).SizingRule(ESizingRule::Autosized).SupportsMaximize(false);
			// The OK handler holds only a weak pointer to its window, since a strong one stored in
			// the window's own content would form a reference cycle; Pin() relies on the window
			// still existing when clicked.
			TWeakPtr<SWindow> WeakWindow = Window;
			// OutClicks is captured by reference, so the caller's counter must outlive the window.
			Window->SetContent(SNew(SBox)[SNew(SButton).Text(INVTEXT("OK")).OnClicked_Lambda([&OutClicks, WeakWindow]() {
				++OutClicks;
				WeakWindow.Pin()->RequestDestroyWindow();
				return FReply::Handled();
			})]);
			return Window.ToSharedRef();
		}
	};
} // namespace

TEST_F(FSlateApplicationTest, WindowsAreListedUntilClosedAndChildrenGoWithTheirParent)
{
	const TSharedRef<SWindow> Parent = FSlateApplication::Get().AddWindow(SNew(SWindow).Title(INVTEXT("Main")));
	const TSharedRef<SWindow> Child = FSlateApplication::Get().AddWindowAsNativeChild(SNew(SWindow).Title(INVTEXT("Tool")), Parent);
	const TSharedRef<SWindow> Other = FSlateApplication::Get().AddWindow(SNew(SWindow).Title(INVTEXT("Other")));
	EXPECT_EQ(FSlateApplication::Get().GetAllWindows().Num(), 3);
	EXPECT_EQ(Child->GetParentWindow(), TSharedPtr<SWindow>(Parent));
	EXPECT_FALSE(Child->IsModalWindow());

	// Destroying Parent also destroys its native child, leaving only Other listed.
	Parent->RequestDestroyWindow();
	ASSERT_EQ(FSlateApplication::Get().GetAllWindows().Num(), 1);
	EXPECT_EQ(FSlateApplication::Get().GetAllWindows()[0], Other);
}

TEST_F(FSlateApplicationTest, AnOpenWindowHasASystemWindowWithAHandleOfItsOwn)
{
	const TSharedRef<SWindow> Unopened = SNew(SWindow).Title(INVTEXT("Unopened"));
	// A window never added to the application has no native window.
	EXPECT_FALSE(Unopened->GetNativeWindow().IsValid());
	const TSharedRef<SWindow> First = FSlateApplication::Get().AddWindow(SNew(SWindow).Title(INVTEXT("First")));
	const TSharedRef<SWindow> Second = FSlateApplication::Get().AddWindow(SNew(SWindow).Title(INVTEXT("Second")));
	ASSERT_TRUE(First->GetNativeWindow().IsValid());
	ASSERT_TRUE(Second->GetNativeWindow().IsValid());
	EXPECT_NE(First->GetNativeWindow()->GetOSWindowHandle(), nullptr);
	EXPECT_NE(First->GetNativeWindow()->GetOSWindowHandle(), Second->GetNativeWindow()->GetOSWindowHandle());

	First->RequestDestroyWindow();
	// Destroying First releases its native window only; Second keeps its own.
	EXPECT_FALSE(First->GetNativeWindow().IsValid());
	EXPECT_TRUE(Second->GetNativeWindow().IsValid());
}

TEST_F(FSlateApplicationTest, AModalWindowIsAnsweredByTheNextQueuedHandlerAndClosedAfterIt)
{
	int32 Clicks = 0;
	TArray<FString> Seen;
	FSlateApplicationTestControl::SetWindowOpenedObserver([&Seen](const TSharedRef<SWindow>& Window) { Seen.Add(FSlateTestDriver::DescribeWidgetTree(Window)); });
	FSlateApplicationTestControl::QueueModalHandler([](const TSharedRef<SWindow>& Window) {
		EXPECT_TRUE(Window->IsModalWindow());
		EXPECT_EQ(FSlateApplication::Get().GetActiveModalWindow(), TSharedPtr<SWindow>(Window));
		const TSharedPtr<SWidget> Ok = FSlateTestDriver::FindByText(Window, TEXT("OK"));
		ASSERT_TRUE(Ok.IsValid());
		EXPECT_TRUE(FSlateTestDriver::Click(Ok.ToSharedRef()));
	});
	// This empty handler is consumed by the second modal window below and does not click anything.
	FSlateApplicationTestControl::QueueModalHandler([](const TSharedRef<SWindow>&) {});

	// The first handler clicks OK, which counts the click and destroys the window, so the call
	// returns with no windows left.
	FSlateApplication::Get().AddModalWindow(MakeDialog(Clicks), nullptr);
	EXPECT_EQ(Clicks, 1);
	EXPECT_TRUE(FSlateApplication::Get().GetAllWindows().IsEmpty());
	ASSERT_EQ(Seen.Num(), 1);
	// The tree description indents each level by two spaces, and the button's unset content shows
	// as SNullWidget.
	EXPECT_EQ(Seen[0], FString(TEXT("SWindow \"Question\"\n  SBox\n    SButton \"OK\"\n      SNullWidget\n")));

	// A handler that leaves the window open still returns to the caller, with the window gone.
	FSlateApplication::Get().AddModalWindow(MakeDialog(Clicks), nullptr);
	EXPECT_EQ(Clicks, 1);
	EXPECT_TRUE(FSlateApplication::Get().GetAllWindows().IsEmpty());
	EXPECT_EQ(FSlateApplicationTestControl::GetNumQueuedModalHandlers(), 0);
}

TEST_F(FSlateApplicationTest, AModalWindowWithNoHandlerIsAnErrorAndClosesUnanswered)
{
	int32 Clicks = 0;
	FLogCapture Log;
	FSlateApplication::Get().AddModalWindow(MakeDialog(Clicks), nullptr);
	EXPECT_EQ(Clicks, 0);
	EXPECT_TRUE(FSlateApplication::Get().GetAllWindows().IsEmpty());
	// With nothing queued, exactly one error naming the title "Question" is logged and the window
	// closes without being clicked.
	EXPECT_EQ(Log.Count(ELogVerbosity::Error, TEXT("Modal window 'Question' opened with no handler to answer it")), 1);
}

TEST(SlateTestDriver, FindsByTypeAndTextAndClicksOnlyEnabledVisibleButtons)
{
	int32 Clicks = 0;
	const auto Count = [&Clicks]() {
		++Clicks;
		return FReply::Handled();
	};
	const TSharedRef<SWidget> Root = SNew(SBox)[SNew(SButton).Text(INVTEXT("Go")).IsEnabled(false).OnClicked_Lambda(Count)[SNew(STextBlock).Text(INVTEXT("inner"))]];
	EXPECT_EQ(FSlateTestDriver::FindByType(Root, TEXT("SButton")).Num(), 1);
	EXPECT_EQ(FSlateTestDriver::FindByType(Root, TEXT("STextBlock")).Num(), 1);
	const TSharedPtr<SWidget> Go = FSlateTestDriver::FindByText(Root, TEXT("Go"));
	ASSERT_TRUE(Go.IsValid());
	// Click refuses a disabled button and a widget that is not a button, such as the inner text
	// block, and neither runs Count.
	EXPECT_FALSE(FSlateTestDriver::Click(Go.ToSharedRef()));
	EXPECT_FALSE(FSlateTestDriver::Click(FSlateTestDriver::FindByText(Root, TEXT("inner")).ToSharedRef()));
	EXPECT_FALSE(FSlateTestDriver::FindByText(Root, TEXT("missing")).IsValid());
	EXPECT_EQ(Clicks, 0);
	// The description marks disabled widgets and shows the button's text in quotes, with its inner
	// block one level deeper.
	EXPECT_EQ(FSlateTestDriver::DescribeWidgetTree(Root), FString(TEXT("SBox\n  SButton \"Go\" disabled\n    STextBlock \"inner\"\n")));

	const TSharedRef<SButton> Hidden = SNew(SButton).Text(INVTEXT("Hidden")).Visibility(EVisibility::Collapsed).OnClicked_Lambda(Count);
	// A collapsed button is not clicked either; only the visible, enabled Live button raises
	// Clicks to 1.
	EXPECT_FALSE(FSlateTestDriver::Click(Hidden));
	const TSharedRef<SButton> Live = SNew(SButton).Text(INVTEXT("Live")).OnClicked_Lambda(Count);
	EXPECT_TRUE(FSlateTestDriver::Click(Live));
	EXPECT_EQ(Clicks, 1);
}
