#pragma once

#include "Delegates/Delegate.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

struct FSlateBrush;

DECLARE_DELEGATE_OneParam(FOnPathPicked, const FString& /*PickedPath*/);

/** A file path field with a browse button; a path typed in or picked in the browse dialog is reported through OnPathPicked. */
class SLATE_API SFilePathPicker : public SCompoundWidget
{
public:
	SLATE_BEGIN_ARGS(SFilePathPicker)
		: _BrowseButtonImage(nullptr), _DialogReturnsFullPath(false), _IsReadOnly(false) {}
	SLATE_ARGUMENT(const FSlateBrush*, BrowseButtonImage);
	SLATE_STYLE_ARGUMENT(FButtonStyle, BrowseButtonStyle);
	SLATE_ATTRIBUTE(FText, BrowseButtonToolTip);
	SLATE_ATTRIBUTE(FString, BrowseDirectory);
	SLATE_ATTRIBUTE(FText, BrowseTitle);
	SLATE_ATTRIBUTE(FString, FilePath);
	/** "Description (*.ext)|*.ext", as the platform's file dialog takes it. */
	SLATE_ATTRIBUTE(FString, FileTypeFilter);
	SLATE_ARGUMENT(bool, DialogReturnsFullPath);
	SLATE_ATTRIBUTE(bool, IsReadOnly);
	SLATE_EVENT(FOnPathPicked, OnPathPicked);
	SLATE_END_ARGS()

	void Construct(const FArguments& InArgs);

	FString GetFilePath() const { return FilePath.Get(FString()); }
	const FSlateBrush* GetBrowseButtonImage() const { return BrowseButtonImage; }
	FName GetBrowseButtonStyleName() const { return BrowseButtonStyleName; }
	FText GetBrowseButtonToolTip() const { return BrowseButtonToolTip.Get(FText::GetEmpty()); }
	FText GetBrowseTitle() const { return BrowseTitle.Get(FText::GetEmpty()); }
	FString GetFileTypeFilter() const { return FileTypeFilter.Get(FString()); }
	bool DoesDialogReturnFullPath() const { return bDialogReturnsFullPath; }
	/** Reports Path as a pick in the browse dialog would: only while enabled and not read-only. Returns whether it was reported. */
	bool PickFilePath(const FString& Path);

	//~ Begin SWidget Interface
	virtual FString GetReadableValue() const override { return FString::Printf(TEXT("\"%s\""), *GetFilePath()); }
	//~ End SWidget Interface

private:
	const FSlateBrush* BrowseButtonImage = nullptr;
	FName BrowseButtonStyleName;
	TAttribute<FText> BrowseButtonToolTip;
	TAttribute<FString> BrowseDirectory;
	TAttribute<FText> BrowseTitle;
	TAttribute<FString> FilePath;
	TAttribute<FString> FileTypeFilter;
	bool bDialogReturnsFullPath = false;
	TAttribute<bool> IsReadOnly;
	FOnPathPicked OnPathPicked;
};
