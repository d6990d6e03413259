#pragma once

#include "CoreMinimal.h"
#include "Templates/SharedPointer.h"

class SWidget;
class SWindow;

/**
 * The application's windows, without a screen. A modal window blocks its caller until closed: here
 * the next handler a test (or the editor script) queued drives it, and without one the window is
 * closed at once with an error logged, as no person is there to answer. Game thread.
 */
class SLATE_API FSlateApplication
{
public:
	static void Create();
	static bool IsInitialized();
	static FSlateApplication& Get();
	static void Shutdown();

	TSharedRef<SWindow> AddWindow(TSharedRef<SWindow> InWindow, const bool bShowImmediately = true);
	TSharedRef<SWindow> AddWindowAsNativeChild(TSharedRef<SWindow> InWindow, TSharedRef<SWindow> InParentWindow, const bool bShowImmediately = true);
	/** Opens the window modally, owned by the window holding InParentWidget, and returns once it is closed. */
	void AddModalWindow(TSharedRef<SWindow> InWindow, const TSharedPtr<const SWidget> InParentWidget, bool bSlowTaskWindow = false);
	void RequestDestroyWindow(TSharedRef<SWindow> InWindowToDestroy);
	/** Every open window, parents before their children, in the order opened. */
	TArray<TSharedRef<SWindow>> GetAllWindows() const { return Windows; }
	/** The open window whose widget tree holds InWidget (the window itself included), or null. */
	TSharedPtr<SWindow> FindWidgetWindow(TSharedRef<const SWidget> InWidget) const;
	/** The innermost modal window still open, or null. */
	TSharedPtr<SWindow> GetActiveModalWindow() const;

private:
	friend struct FSlateApplicationTestControl;

	TArray<TSharedRef<SWindow>> Windows;
};
