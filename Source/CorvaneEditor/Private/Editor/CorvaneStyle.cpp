/*
 * Builds and owns the single "CorvaneStyle" Slate style set from a table of image brushes.
 * InitializeStyle and GetStyle create and register it lazily in the static StyleInstance, and
 * ShutdownStyle unregisters and releases it. Repeated calls to either do nothing.
 */
#include "Editor/CorvaneStyle.h"

#include "Brushes/SlateImageBrush.h"
#include "Interfaces/IPluginManager.h"
#include "Misc/Paths.h"
#include "Styling/SlateStyle.h"
#include "Styling/SlateStyleRegistry.h"

TSharedPtr<FSlateStyleSet> FCorvaneStyle::StyleInstance;

namespace
{
	/** One image brush of the set: key, image file (without extension), size and tint. */
	struct FCorvaneBrush
	{
		const TCHAR* Key;
		const TCHAR* Image;
		double Size;
		float Tint;
	};

	// Toolbar icons are drawn at twice their images' colour so they read against the toolbar.
	const FCorvaneBrush CorvaneBrushes[] = {
		{TEXT("ClassIcon.SubdivInfo"), TEXT("SubdivInfoIcon"), 16.0, 1.0f},
		{TEXT("ClassThumbnail.SubdivInfo"), TEXT("SubdivInfoIcon"), 64.0, 1.0f},
		{TEXT("Corvane.CookSubdiv.Skeletal"), TEXT("SubdivInfoIcon"), 16.0, 1.0f},
		{TEXT("Corvane.CookSubdiv.Static"), TEXT("SubdivInfoIcon_2"), 16.0, 1.0f},
		{TEXT("Corvane.CookSubdiv.Skeletal.Toolbar"), TEXT("SubdivInfoIcon"), 40.0, 2.0f},
		{TEXT("Corvane.CookSubdiv.Static.Toolbar"), TEXT("SubdivInfoIcon_2"), 40.0, 2.0f},
		{TEXT("Corvane.CookSubdiv.Alembic.Toolbar"), TEXT("SubdivInfoIcon_3"), 40.0, 2.0f},
	};
} // namespace

FName FCorvaneStyle::GetStyleSetName()
{
	static const FName StyleSetName(TEXT("CorvaneStyle"));
	return StyleSetName;
}

TSharedRef<FSlateStyleSet> FCorvaneStyle::CreateStyleSet()
{
	TSharedRef<FSlateStyleSet> Style = MakeShared<FSlateStyleSet>(GetStyleSetName());
	// When the plug-in is not found, the content root is left unset and the brushes still resolve
	// image paths against it.
	if (const TSharedPtr<IPlugin> Plugin = IPluginManager::Get().FindPlugin(TEXT("Corvane")))
	{
		Style->SetContentRoot(FPaths::Combine(Plugin->GetBaseDir(), TEXT("Resources")));
	}
	for (const FCorvaneBrush& Brush : CorvaneBrushes)
	{
		// RootToContentDir joins the content root, the image name and ".png". The style set takes
		// the new brush and deletes it when the set is destroyed.
		Style->Set(Brush.Key, new FSlateImageBrush(Style->RootToContentDir(Brush.Image, TEXT(".png")), FVector2D(Brush.Size, Brush.Size), FLinearColor(Brush.Tint, Brush.Tint, Brush.Tint, 1.0f)));
	}
	return Style;
}

void FCorvaneStyle::InitializeStyle()
{
	// This guard keeps the same style name from being registered twice.
	if (StyleInstance)
	{
		return;
	}
	StyleInstance = CreateStyleSet();
	FSlateStyleRegistry::RegisterSlateStyle(*StyleInstance);
}

const ISlateStyle& FCorvaneStyle::GetStyle()
{
	InitializeStyle();
	// Because InitializeStyle runs first, the dereference always finds a set, even before
	// StartupModule has run.
	return *StyleInstance;
}

void FCorvaneStyle::ShutdownStyle()
{
	if (!StyleInstance)
	{
		return;
	}
	FSlateStyleRegistry::UnRegisterSlateStyle(*StyleInstance);
	// Resetting after unregistering lets a later InitializeStyle build and register a fresh set.
	StyleInstance.Reset();
}
