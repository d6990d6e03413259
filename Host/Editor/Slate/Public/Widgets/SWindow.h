#pragma once

#include "GenericPlatform/GenericWindow.h"
#include "Math/Vector2D.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

enum class ESizingRule : uint8
{
	/** Sized to its content. */
	Autosized,
	FixedSize,
	UserSized,
};

/** A top-level window: a title and one content widget. FSlateApplication keeps the open ones. */
class SLATE_API SWindow : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SWindow)
		: _ClientSize(FVector2D(0.0, 0.0)), _SizingRule(ESizingRule::UserSized), _SupportsMaximize(true), _SupportsMinimize(true) {}
	SLATE_ATTRIBUTE(FText, Title);
	SLATE_ARGUMENT(FVector2D, ClientSize);
	SLATE_ARGUMENT(ESizingRule, SizingRule);
	SLATE_ARGUMENT(bool, SupportsMaximize);
	SLATE_ARGUMENT(bool, SupportsMinimize);
	SLATE_DEFAULT_SLOT(FArguments, Content);
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	FText GetTitle() const { return Title.Get(FText::GetEmpty()); }
	ESizingRule GetSizingRule() const { return SizingRule; }
	bool HasMaximizeBox() const { return bSupportsMaximize; }
	bool HasMinimizeBox() const { return bSupportsMinimize; }
	FVector2D GetClientSize() const { return ClientSize; }
	void SetContent(const TSharedRef<SWidget>& InContent) { ChildSlot[InContent]; }
	TSharedRef<SWidget> GetContent() const { return ChildSlot.Child; }
	bool IsModalWindow() const { return bIsModal; }
	/** The window this one was added under, or null for a top-level window. */
	TSharedPtr<SWindow> GetParentWindow() const { return ParentWindow.Pin(); }
	/** The system window behind this one while it is open; null before it opens and after it closes. */
	TSharedPtr<FGenericWindow> GetNativeWindow() const { return NativeWindow; }
	/** Closes the window (and the windows under it). */
	void RequestDestroyWindow();

	//~ Begin SWidget Interface
	virtual FString GetReadableText() const override { return GetTitle().ToString(); }
	//~ End SWidget Interface

private:
	friend class FSlateApplication;

	TAttribute<FText> Title;
	ESizingRule SizingRule = ESizingRule::UserSized;
	bool bSupportsMaximize = true;
	bool bSupportsMinimize = true;
	FVector2D ClientSize = FVector2D(0.0, 0.0);
	bool bIsModal = false;
	TWeakPtr<SWindow> ParentWindow;
	TSharedPtr<FGenericWindow> NativeWindow;
};
