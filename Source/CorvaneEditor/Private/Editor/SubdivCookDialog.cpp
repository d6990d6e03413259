/*
 * Builds the Slate form that collects the options of a subdivision cook for a skeletal mesh, a
 * static mesh or an Alembic cache, and shows a live estimate of the cook's size. Construct copies
 * the arguments, picks defaults and builds two parts. The first is an asset picker row for the
 * non-static mesh case. The second is an options column whose status line RefreshWarning rewrites
 * after every edit. CanCook gates the Cook button by mode, and the dialog keeps its source mesh,
 * Alembic result and asset factory referenced for the garbage collector while it is open.
 */
#include "Editor/SubdivCookDialog.h"

#include "AssetRegistry/AssetData.h"
#include "AssetThumbnail.h"
#include "Cook/SubdivStaticMeshWriter.h"
#include "EditorDirectories.h"
#include "EditorFramework/AssetImportData.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/StaticMesh.h"
#include "Framework/Application/SlateApplication.h"
#include "HAL/FileManager.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "PropertyCustomizationHelpers.h"
#include "Rendering/SkeletalMeshRenderData.h"
#include "StaticMeshResources.h"
#include "Styling/AppStyle.h"
#include "SubdivAlembicPath.h"
#include "SubdivInfo.h"
#include "SubdivInfoFactory.h"
#include "Templates/Casts.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "Widgets/Input/SButton.h"
#include "Widgets/Input/SCheckBox.h"
#include "Widgets/Input/SEditableTextBox.h"
#include "Widgets/Input/SFilePathPicker.h"
#include "Widgets/Input/SSpinBox.h"
#include "Widgets/Layout/SBorder.h"
#include "Widgets/Layout/SBox.h"
#include "Widgets/Layout/SSeparator.h"
#include "Widgets/Layout/SSplitter.h"
#include "Widgets/Layout/SUniformGridPanel.h"
#include "Widgets/SBoxPanel.h"
#include "Widgets/SWindow.h"
#include "Widgets/Text/STextBlock.h"

#define LOCTEXT_NAMESPACE "Corvane.CookDialog"

namespace
{
	/** Triangles a cook makes per second of cook time, as measured on artists' machines. */
	constexpr float CookTrianglesPerSecond = 30000.0f;
	/** Above these the estimate line warns in yellow, then red, then pure red. */
	constexpr int64 LargeCookTriangles = 8'000'000;
	constexpr int64 HugeCookTriangles = 32'000'000;
	constexpr int64 ExtremeCookTriangles = 100'000'000;
	/** The slider's reach; a typed level has no upper limit. */
	constexpr int32 MaxSliderLevel = 8;

	EVisibility VisibleWhen(bool bVisible)
	{
		// Collapsed rather than hidden, so a row that does not apply takes no space.
		return bVisible ? EVisibility::Visible : EVisibility::Collapsed;
	}

	/** A labelled check box showing Flag and storing each new state into it; Flag lives as long as the form holding the box. */
	TSharedRef<SWidget> MakeFlagCheckBox(bool& Flag, const FText& Label, EVisibility Visibility)
	{
		// The lambdas capture the flag's address, so the box reads and writes the dialog's member
		// itself.
		bool* const FlagPtr = &Flag;
		return SNew(SCheckBox)
			.Visibility(Visibility)
			.IsChecked_Lambda([FlagPtr]() { return *FlagPtr ? ECheckBoxState::Checked : ECheckBoxState::Unchecked; })
			.OnCheckStateChanged_Lambda([FlagPtr](ECheckBoxState NewState) { *FlagPtr = NewState == ECheckBoxState::Checked; })[SNew(STextBlock).Text(Label)];
	}

	UAssetImportData* ImportDataOf(USkeletalMesh* SkeletalMesh, UStaticMesh* StaticMesh)
	{
		// A valid skeletal mesh wins when both are set; neither gives null, and the FBX fields
		// then stay empty.
		if (IsValid(SkeletalMesh))
		{
			return SkeletalMesh->GetAssetImportData();
		}
		return IsValid(StaticMesh) ? StaticMesh->GetAssetImportData() : nullptr;
	}
} // namespace

SSubdivCookDialog::~SSubdivCookDialog()
{
	// Drops the status widget and the thumbnail before the pool the thumbnail was made with.
	WarningText.Reset();
	AssetThumbnail.Reset();
	ThumbnailPool.Reset();
}

void SSubdivCookDialog::AddReferencedObjects(FReferenceCollector& Collector)
{
	// Held for the garbage collector while the dialog lives; the factory sits in the transient
	// package, where nothing else references it.
	Collector.AddReferencedObject(SourceMesh);
	Collector.AddReferencedObject(AlembicResult);
	Collector.AddReferencedObject(NewAssetFactory);
}

FString SSubdivCookDialog::GetReferencerName() const
{
	return TEXT("SSubdivCookDialog");
}

void SSubdivCookDialog::Construct(const FArguments& InArgs)
{
	SkeletalMesh = InArgs._SkeletalMesh;
	StaticMesh = InArgs._StaticMesh;
	AlembicPath = InArgs._AlembicPath;
	// Skeletal mesh first, then static mesh; invalid objects count as absent.
	SourceMesh = IsValid(SkeletalMesh) ? static_cast<UObject*>(SkeletalMesh) : IsValid(StaticMesh) ? static_cast<UObject*>(StaticMesh)
																								   : nullptr;

	// Alembic mode starts at level 0, and the mesh modes start at level 2.
	Level = IsAlembicMode() ? 0 : 2;
	if (IsValid(StaticMesh))
	{
		// Example: a source in package "/Game/Props/Rock" suggests "/Game/Props/Rock_2_Subdiv" at
		// level 2.
		OutputMeshPath = MakeDefaultOutputPath(StaticMesh, Level);
		bEnableNanite = StaticMesh->IsNaniteEnabled();
	}
	if (const UAssetImportData* ImportData = ImportDataOf(SkeletalMesh, StaticMesh))
	{
		ManualFbxPath = ImportData->GetFirstFilename();
		// Both start as the recorded import file. The file picker edits only ManualFbxPath, so
		// ImportFbxPath remains the path checked when manual FBX is off.
		ImportFbxPath = ManualFbxPath;
	}

	NewAssetFactory = NewObject<USubdivInfoFactory>(GetTransientPackage());
	if (SourceMesh)
	{
		NewAssetFactory->SourceMeshName = SourceMesh->GetName();
	}
	// Run before the picker exists, so the picker's create-new dialogs open in the source mesh's
	// folder.
	SeedNewAssetDirectory();

	ThumbnailPool = MakeShared<FAssetThumbnailPool>(16, 0.005, 3);
	// Shows whatever SelectedSubdivInfo holds; OnAssetChanged swaps the shown asset when the pick
	// changes.
	AssetThumbnail = MakeShared<FAssetThumbnail>(SelectedSubdivInfo.Get(), 64, 64, ThumbnailPool);

	ChildSlot
		[SNew(SBox)
				.MinDesiredWidth(460.0f)
				.MaxDesiredWidth(460.0f)
					[SNew(SVerticalBox)
						+ SVerticalBox::Slot()
							  .AutoHeight()
								  [SNew(SBox)
										  .HeightOverride(2.0f)
											  [SNew(SBorder)
													  .BorderImage(FAppStyle::GetBrush("DetailsView.CategoryTop"))]]
						+ SVerticalBox::Slot()
							  .AutoHeight()
								  [BuildAssetPickerRow()]
						+ SVerticalBox::Slot()
							  .AutoHeight()
								  [SNew(SBorder)
										  .BorderImage(FAppStyle::GetBrush("ToolPanel.GroupBorder"))
										  .Padding(FMargin(16.0f))
											  [BuildOptionsColumn()]]]];

	// Only after the options column is built, because WarningText is assigned there and
	// RefreshWarning does nothing without it.
	RefreshWarning();
}

TSharedRef<SWidget> SSubdivCookDialog::BuildAssetPickerRow()
{
	TArray<UFactory*> NewAssetFactories;
	// The picker's create-new option uses this factory; without one the factory list stays empty.
	if (UFactory* Factory = Cast<UFactory>(NewAssetFactory))
	{
		NewAssetFactories.Add(Factory);
	}
	// Visibility is fixed at construction: the row appears only with no static mesh and outside
	// Alembic mode, the one case whose cook needs a chosen asset.
	return SNew(SBorder)
		.BorderImage(FAppStyle::GetBrush("DetailsView.CategoryTop"))
		.Visibility(VisibleWhen(!IsValid(StaticMesh) && !IsAlembicMode()))
			[SNew(SSplitter)
					.Orientation(EOrientation::Orient_Horizontal)
				+ SSplitter::Slot()
					  .Value(0.4f)
						  [SNew(SBox)
								  .HAlign(HAlign_Left)
								  .VAlign(VAlign_Center)
								  .Padding(FMargin(10.0f))
									  [SNew(STextBlock)
											  .Text(LOCTEXT("SubdivInfoAssetLabel", "Subdiv Info Asset"))]]
				+ SSplitter::Slot()
					  .Value(0.6f)
						  [SNew(SHorizontalBox)
							  + SHorizontalBox::Slot()
									.AutoWidth()
									.VAlign(VAlign_Center)
									.Padding(8.0f)
										[SNew(SBox)
												.WidthOverride(64.0f)
												.HeightOverride(64.0f)
													[AssetThumbnail->MakeThumbnailWidget()]]
							  + SHorizontalBox::Slot()
									.FillWidth(1.0f)
									.VAlign(VAlign_Center)
									.Padding(4.0f, 0.0f, 4.0f, 0.0f)
										[SNew(SObjectPropertyEntryBox)
												.AllowedClass(USubdivInfo::StaticClass())
												.ObjectPath(this, &SSubdivCookDialog::GetSelectedAssetPath)
												.OnObjectChanged(this, &SSubdivCookDialog::OnAssetChanged)
												.OnShouldFilterAsset(this, &SSubdivCookDialog::ShouldFilterAsset)
												.NewAssetFactories(NewAssetFactories)]]];
}

TSharedRef<SWidget> SSubdivCookDialog::BuildOptionsColumn()
{
	// Computed once, so the copy option and its target line appear only when a copy target exists.
	// The FBX picker's visibility is a lambda instead, so it follows the check box as it changes.
	const FString CopyTarget = GetCopyTarget();
	const bool bStaticMeshValid = IsValid(StaticMesh);
	return SNew(SVerticalBox)
		+ SVerticalBox::Slot()
			  .AutoHeight()
			  .Padding(0.0f, 0.0f, 0.0f, 4.0f)
				  [MakeFlagCheckBox(bUseManualFbx, LOCTEXT("ManualFbxLabel", "Manual source FBX"), VisibleWhen(!IsAlembicMode()))]
		+ SVerticalBox::Slot()
			  .AutoHeight()
			  .Padding(0.0f, 0.0f, 0.0f, 2.0f)
				  [MakeFlagCheckBox(bCopyCacheIntoProject, LOCTEXT("CopyCacheLabel", "Copy cache into the project"), VisibleWhen(!CopyTarget.IsEmpty()))]
		+ SVerticalBox::Slot()
			  .AutoHeight()
			  .Padding(16.0f, 0.0f, 0.0f, 4.0f)
				  [SNew(STextBlock)
						  .Visibility(VisibleWhen(!CopyTarget.IsEmpty()))
						  .Text(CopyTarget.IsEmpty() ? FText::GetEmpty() : FText::Format(LOCTEXT("CopyCacheTarget", "Copies to: {0}"), FText::FromString(CopyTarget)))
						  .ColorAndOpacity(FLinearColor(0.6f, 0.6f, 0.6f, 1.0f))
						  .AutoWrapText(true)]
		+ SVerticalBox::Slot()
			  .AutoHeight()
			  .Padding(16.0f, 0.0f, 0.0f, 2.0f)
				  [SNew(SBox)
						  .Visibility_Lambda([this]() { return VisibleWhen(bUseManualFbx && !IsAlembicMode()); })
							  [SNew(SFilePathPicker)
									  .BrowseButtonImage(FAppStyle::GetBrush("PropertyWindow.Button_Ellipsis"))
									  .BrowseButtonStyle(FAppStyle::Get(), "HoverHintOnly")
									  .BrowseButtonToolTip(LOCTEXT("FbxBrowseTip", "Choose the source FBX file"))
									  .BrowseTitle(LOCTEXT("FbxBrowseTitle", "Source FBX"))
									  .FileTypeFilter(TEXT("FBX files (*.fbx)|*.fbx"))
									  .DialogReturnsFullPath(true)
									  .FilePath_Lambda([this]() { return ManualFbxPath; })
									  .OnPathPicked_Lambda([this](const FString& PickedPath) { ManualFbxPath = PickedPath; })]]
		+ SVerticalBox::Slot()
			  .AutoHeight()
			  .Padding(16.0f, 0.0f, 0.0f, 16.0f)
				  [SNew(STextBlock)
						  .Visibility(this, &SSubdivCookDialog::GetMissingFbxVisibility)
						  .Text(LOCTEXT("FbxMissing", "FBX topilmadi — fbx yo'lini ko'rsating"))
						  .ColorAndOpacity(FLinearColor::Red)]
		+ SVerticalBox::Slot()
			  .AutoHeight()
			  .Padding(0.0f, 4.0f)
				  [SNew(SHorizontalBox)
						  .Visibility(VisibleWhen(bStaticMeshValid))
					  + SHorizontalBox::Slot()
							.AutoWidth()
							.VAlign(VAlign_Center)
								[SNew(STextBlock)
										.Text(LOCTEXT("SubdivOutputMesh", "Output mesh"))]
					  + SHorizontalBox::Slot()
							.FillWidth(1.0f)
							.Padding(8.0f, 0.0f, 0.0f, 0.0f)
								[SNew(SEditableTextBox)
										.Text_Lambda([this]() { return FText::FromString(OutputMeshPath); })
										.OnTextChanged(this, &SSubdivCookDialog::OnOutputPathChanged)
										.OnTextCommitted_Lambda([this](const FText& NewText, ETextCommit::Type) { OnOutputPathChanged(NewText); })]]
		+ SVerticalBox::Slot()
			  .AutoHeight()
			  .Padding(0.0f, 4.0f)
				  [MakeFlagCheckBox(bEnableNanite, LOCTEXT("SubdivEnableNanite", "Enable Nanite"), VisibleWhen(bStaticMeshValid))]
		+ SVerticalBox::Slot()
			  .AutoHeight()
			  .Padding(0.0f, 0.0f, 0.0f, 16.0f)
				  [SNew(SHorizontalBox)
					  + SHorizontalBox::Slot()
							.AutoWidth()
							.VAlign(VAlign_Center)
								[SNew(STextBlock)
										.Text(LOCTEXT("SubdivLevelsLabel", "Subdiv Levels"))]
					  + SHorizontalBox::Slot()
							.AutoWidth()
							.Padding(8.0f, 0.0f, 0.0f, 0.0f)
								[SNew(SBox)
										.WidthOverride(75.0f)
											[SNew(SSpinBox<int32>)
													.Value_Lambda([this]() { return Level; })
													.OnValueChanged(this, &SSubdivCookDialog::OnLevelChanged)
													.MinValue(TOptional<int32>(0))
													.MaxValue(TOptional<int32>())
													.MinSliderValue(TOptional<int32>(0))
													.MaxSliderValue(TOptional<int32>(MaxSliderLevel))
													.Delta(1)]]]
		+ SVerticalBox::Slot()
			  .AutoHeight()
			  .Padding(0.0f, 8.0f)
				  [SNew(SSeparator)
						  .Thickness(1.0f)]
		+ SVerticalBox::Slot()
			  .AutoHeight()
			  .Padding(0.0f, 8.0f, 0.0f, 16.0f)
				  [SAssignNew(WarningText, STextBlock)
						  .TextStyle(FAppStyle::Get(), "NormalText")
						  .Justification(ETextJustify::Center)
						  .AutoWrapText(true)]
		+ SVerticalBox::Slot()
			  .AutoHeight()
				  [SNew(SUniformGridPanel)
						  .SlotPadding(FMargin(4.0f))
					  + SUniformGridPanel::Slot(0, 0)
						  [SNew(SButton)
								  .ButtonStyle(FAppStyle::Get(), "PrimaryButton")
								  .TextStyle(FAppStyle::Get(), "PrimaryButtonText")
								  .HAlign(HAlign_Center)
								  .VAlign(VAlign_Center)
								  .Text(LOCTEXT("CookSubdivButton", "Cook Subdiv"))
								  .IsEnabled(this, &SSubdivCookDialog::CanCook)
								  .OnClicked(this, &SSubdivCookDialog::OnCookClicked)]
					  + SUniformGridPanel::Slot(1, 0)
						  [SNew(SButton)
								  .HAlign(HAlign_Center)
								  .VAlign(VAlign_Center)
								  .Text(LOCTEXT("CancelButton", "Cancel"))
								  .OnClicked(this, &SSubdivCookDialog::OnCancelClicked)]];
}

// Negative levels are clamped to 0, and a null mesh gives an empty path.
FString SSubdivCookDialog::MakeDefaultOutputPath(const UStaticMesh* Mesh, int32 InLevel)
{
	if (!Mesh)
	{
		return FString();
	}
	return FString::Printf(TEXT("%s_%d_Subdiv"), *Mesh->GetPackage()->GetName(), FMath::Max(InLevel, 0));
}

int64 SSubdivCookDialog::EstimateTriangles(int64 SourceTriangles, int32 InLevel)
{
	// No triangles or a negative level estimate 0; level 0 returns the source count unchanged.
	if (SourceTriangles <= 0 || InLevel < 0)
	{
		return 0;
	}
	// Growth stops at the cap rather than jumping back to it, so a higher level never estimates fewer triangles.
	int64 Triangles = SourceTriangles;
	for (int32 Step = 0; Step < InLevel; ++Step)
	{
		// Past a quarter of EstimateTriangleCap, the next multiply would pass the cap, so the
		// count stops at the cap, or stays above it if it already is. Example: 10,000 triangles at
		// level 3 step to 40,000, 160,000 and 640,000.
		if (Triangles > EstimateTriangleCap / 4)
		{
			Triangles = FMath::Max(Triangles, EstimateTriangleCap);
			break;
		}
		Triangles *= 4;
	}
	return Triangles;
}

int64 SSubdivCookDialog::EstimateSeconds(int64 Triangles)
{
	// Rounded up and at least 1: 3,000,000 triangles give 100 seconds, 160,000 give 6 (5.33
	// rounded up), and 0 still gives 1.
	const float Seconds = FMath::CeilToFloat(static_cast<float>(Triangles) / CookTrianglesPerSecond);
	return FMath::Max<int64>(1, static_cast<int64>(Seconds));
}

FLinearColor SSubdivCookDialog::EstimateColor(int64 Triangles)
{
	// The thresholds are strict: exactly 8,000,000 triangles stay white, while 8,000,001 turn
	// yellow.
	if (Triangles > ExtremeCookTriangles)
	{
		return FLinearColor(1.0f, 0.0f, 0.0f, 1.0f);
	}
	if (Triangles > HugeCookTriangles)
	{
		return FLinearColor(0.9f, 0.1f, 0.1f, 1.0f);
	}
	return Triangles > LargeCookTriangles ? FLinearColor::Yellow : FLinearColor::White;
}

int64 SSubdivCookDialog::CountSourceTriangles(const UObject* Mesh)
{
	// Only LOD 0 is counted. A mesh without render data, or an object of another type, counts 0,
	// and the estimate then shows 0 triangles.
	if (const UStaticMesh* Static = Cast<UStaticMesh>(Mesh))
	{
		const FStaticMeshRenderData* RenderData = Static->GetRenderData();
		return RenderData && RenderData->LODResources.Num() > 0 ? Static->GetNumTriangles(0) : 0;
	}
	if (const USkeletalMesh* Skeletal = Cast<USkeletalMesh>(Mesh))
	{
		const FSkeletalMeshRenderData* RenderData = Skeletal->GetResourceForRendering();
		if (!RenderData || RenderData->LODRenderData.Num() == 0)
		{
			return 0;
		}
		int64 Triangles = 0;
		// Skeletal LOD 0 is the sum of its render sections' triangle counts.
		for (const FSkelMeshRenderSection& Section : RenderData->LODRenderData[0].RenderSections)
		{
			Triangles += Section.NumTriangles;
		}
		return Triangles;
	}
	return 0;
}

bool SSubdivCookDialog::IsStaticMode() const
{
	// Alembic mode takes precedence over a static mesh that is also set.
	return !IsAlembicMode() && IsValid(StaticMesh);
}

FString SSubdivCookDialog::GetCopyTarget() const
{
	return SubdivAlembicPath::MakeProjectLocalCopyTarget(AlembicPath);
}

EVisibility SSubdivCookDialog::GetMissingFbxVisibility() const
{
	if (IsAlembicMode())
	{
		return EVisibility::Collapsed;
	}
	// Checks the path the cook would use: the picked file when manual FBX is on, else the imported
	// one. An empty or missing file shows the red line.
	const FString& Path = bUseManualFbx ? ManualFbxPath : ImportFbxPath;
	return VisibleWhen(Path.IsEmpty() || !FPaths::FileExists(Path));
}

void SSubdivCookDialog::SeedNewAssetDirectory()
{
	// Example: a source in "/Game/Props/Rock" starts new assets in the disk folder of
	// "/Game/Props"; without a source, "/Game" is used.
	const FString PackagePath = SourceMesh ? FPackageName::GetLongPackagePath(SourceMesh->GetPackage()->GetName()) : FString(TEXT("/Game"));
	// A source outside every mounted root has no folder to start in; the editor keeps its last one.
	FString Folder;
	if (!FPackageName::TryConvertLongPackageNameToFilename(PackagePath, Folder, FString()))
	{
		return;
	}
	// A folder that does not exist on disk is not set, so the editor keeps its previous one.
	if (!Folder.IsEmpty() && IFileManager::Get().DirectoryExists(*Folder))
	{
		FEditorDirectories::Get().SetLastDirectory(ELastDirectory::NEW_ASSET, Folder);
	}
}

FReply SSubdivCookDialog::OnCancelClicked()
{
	RequestCloseWindow();
	return FReply::Handled();
}

void SSubdivCookDialog::RequestCloseWindow()
{
	// Does nothing once Slate is shut down or when the dialog is not inside a window.
	if (!FSlateApplication::IsInitialized())
	{
		return;
	}
	if (const TSharedPtr<SWindow> Window = FSlateApplication::Get().FindWidgetWindow(AsShared()))
	{
		Window->RequestDestroyWindow();
	}
}

bool SSubdivCookDialog::CanCook() const
{
	// Alembic mode can always cook, and without a static mesh the picked asset decides. A static
	// mesh needs an output path that ValidateOutputPackagePath accepts; its error text is shown by
	// RefreshWarning instead.
	if (IsAlembicMode())
	{
		return true;
	}
	if (!SourceMesh)
	{
		return false;
	}
	if (!IsValid(StaticMesh))
	{
		return SelectedSubdivInfo.IsValid();
	}
	FString Error;
	return ValidateOutputPackagePath(OutputMeshPath, Error);
}

void SSubdivCookDialog::OnLevelChanged(int32 NewValue)
{
	const int32 PreviousLevel = Level;
	Level = FMath::Max(NewValue, 0);
	// The output path follows the level only while it still equals the previous default, case
	// ignored. Going from 2 to 3 turns "/Game/Rock_2_Subdiv" into "/Game/Rock_3_Subdiv", but a
	// typed path is kept.
	if (IsValid(StaticMesh) && OutputMeshPath.Equals(MakeDefaultOutputPath(StaticMesh, PreviousLevel), ESearchCase::IgnoreCase))
	{
		OutputMeshPath = MakeDefaultOutputPath(StaticMesh, Level);
	}
	RefreshWarning();
}

void SSubdivCookDialog::OnOutputPathChanged(const FText& NewText)
{
	// Runs on every keystroke and again on commit; surrounding spaces are trimmed before
	// validation sees the path.
	OutputMeshPath = NewText.ToString().TrimStartAndEnd();
	RefreshWarning();
}

void SSubdivCookDialog::OnAssetChanged(const FAssetData& AssetData)
{
	// GetAsset loads the chosen asset; a cleared pick stores null and empties the thumbnail.
	USubdivInfo* Chosen = AssetData.IsValid() ? Cast<USubdivInfo>(AssetData.GetAsset()) : nullptr;
	SelectedSubdivInfo = Chosen;
	if (AssetThumbnail)
	{
		AssetThumbnail->SetAsset(Chosen ? FAssetData(Chosen) : FAssetData());
	}
	RefreshWarning();
}

FString SSubdivCookDialog::GetSelectedAssetPath() const
{
	const USubdivInfo* Selected = SelectedSubdivInfo.Get();
	return Selected ? Selected->GetPathName() : FString();
}

bool SSubdivCookDialog::ShouldFilterAsset(const FAssetData& AssetData) const
{
	const USubdivInfo* Candidate = AssetData.IsValid() ? Cast<USubdivInfo>(AssetData.GetAsset()) : nullptr;
	// Returning true hides the asset, so only USubdivInfo assets linked to a source skeletal mesh
	// are offered.
	return !Candidate || Candidate->SourceSkeletalMesh.IsNull();
}

void SSubdivCookDialog::SetStatus(const FText& Text, const FLinearColor& Color)
{
	// Ignored until the options column has created WarningText.
	if (WarningText)
	{
		WarningText->SetText(Text);
		WarningText->SetColorAndOpacity(FSlateColor(Color));
	}
}

void SSubdivCookDialog::RefreshWarning()
{
	if (!WarningText)
	{
		return;
	}
	// Checked in order: Alembic readiness, a missing asset without a static mesh, an invalid
	// output path in static mode, then the triangle estimate.
	if (IsAlembicMode())
	{
		SetStatus(LOCTEXT("WarningAlembicReady", "Choose a subdivision level, then click Cook Subdiv."), FLinearColor::White);
		return;
	}
	if (!IsValid(StaticMesh) && !SelectedSubdivInfo.IsValid())
	{
		SetStatus(LOCTEXT("WarningNoSubdInfo", "Select or create a Subdiv Info Asset"), FLinearColor::Yellow);
		return;
	}
	FString PathError;
	if (IsStaticMode() && !ValidateOutputPackagePath(OutputMeshPath, PathError))
	{
		SetStatus(FText::FromString(PathError), FLinearColor::Red);
		return;
	}
	// Example: 10,000 source triangles at level 2 give 160,000, shown as about 6 seconds in white.
	const int64 Triangles = EstimateTriangles(CountSourceTriangles(SourceMesh), Level);
	FFormatNamedArguments Arguments;
	Arguments.Add(TEXT("Triangles"), FText::AsNumber(Triangles));
	Arguments.Add(TEXT("Seconds"), FText::AsNumber(EstimateSeconds(Triangles)));
	SetStatus(FText::Format(LOCTEXT("WarningCookEstimate", "You're about to cook {Triangles} triangles. Estimated ~{Seconds} seconds."), Arguments),
		EstimateColor(Triangles));
}

#undef LOCTEXT_NAMESPACE
