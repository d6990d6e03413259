#pragma once

#include "CoreMinimal.h"
#include "Editor/SubdivAlembicCacheCopy.h"
#include "Input/Reply.h"
#include "Templates/UniquePtr.h"
#include "UObject/GCObject.h"
#include "UObject/WeakObjectPtr.h"
#include "Widgets/DeclarativeSyntaxSupport.h"
#include "Widgets/SCompoundWidget.h"

#include "CorvaneEditorTesting.h"

class FAssetThumbnail;
class FAssetThumbnailPool;
class STextBlock;
class UPackage;
class USkeletalMesh;
class UStaticMesh;
class USubdivInfo;
class USubdivInfoFactory;
struct FAssetData;
enum class ECheckBoxState : uint8;

/**
 * The form in which an artist chooses how a source is cooked: the level, the asset or output mesh,
 * an FBX override and, for an Alembic cache, whether it is copied into the project first. The mode
 * follows the arguments: Alembic when AlembicPath is set, static for a valid StaticMesh, else
 * skeletal. Skeletal and static cooks publish inside the Cook click; an Alembic cook leaves its
 * scratch asset for the opener, who reads bCooked, AlembicResult, Level and CookedAlembicPath once
 * the window has closed. The objects it works on are held through the garbage collector's reference
 * collection while the form lives, never through the root set, so forms sharing a mesh and owners that
 * root it are left alone. Game thread.
 */
class CORVANEEDITOR_TESTING_API SSubdivCookDialog : public SCompoundWidget, public FGCObject
{
public:
	SLATE_BEGIN_ARGS(SSubdivCookDialog)
		: _SkeletalMesh(nullptr), _StaticMesh(nullptr) {}
	SLATE_ARGUMENT(USkeletalMesh*, SkeletalMesh);
	SLATE_ARGUMENT(UStaticMesh*, StaticMesh);
	SLATE_ARGUMENT(FString, AlembicPath);
	SLATE_END_ARGS()

	virtual ~SSubdivCookDialog() override;

	void Construct(const FArguments& InArgs);

	//~ Begin FGCObject Interface
	virtual void AddReferencedObjects(FReferenceCollector& Collector) override;
	virtual FString GetReferencerName() const override;
	//~ End FGCObject Interface

	/** The package beside Mesh's own that a bake at Level is written to ("/Game/Meshes/Rock_2_Subdiv"); empty without a mesh. */
	static FString MakeDefaultOutputPath(const UStaticMesh* Mesh, int32 Level);
	/** Triangles a cook of SourceTriangles at Level makes: four per triangle per level, saturating at EstimateTriangleCap. */
	static int64 EstimateTriangles(int64 SourceTriangles, int32 Level);
	/** Whole seconds such a cook is expected to take, at least one. */
	static int64 EstimateSeconds(int64 Triangles);
	/** The colour of the estimate line for that many triangles: white, then yellow, then reds. */
	static FLinearColor EstimateColor(int64 Triangles);
	/** Triangles of LOD 0 of the mesh's render data; 0 for anything else. */
	static int64 CountSourceTriangles(const UObject* Mesh);

	FReply OnCookClicked();
	FReply OnCancelClicked();
	bool CanCook() const;
	void OnLevelChanged(int32 NewValue);
	void OnOutputPathChanged(const FText& NewText);
	void OnAssetChanged(const FAssetData& AssetData);
	FString GetSelectedAssetPath() const;
	/** True hides the asset: only Subdiv Info assets cooked from a skeletal mesh are offered. */
	bool ShouldFilterAsset(const FAssetData& AssetData) const;
	void RefreshWarning();

	/** Largest estimate a level multiplies further; higher sources stop there. */
	static constexpr int64 EstimateTriangleCap = 400'000'000'000'000'000LL;

	USkeletalMesh* SkeletalMesh = nullptr;
	UStaticMesh* StaticMesh = nullptr;
	FString AlembicPath;
	/** Set by a successful Alembic cook. */
	bool bCooked = false;
	/** The transient asset Alembic cooks fill; made on the first click, held while the form lives. */
	USubdivInfo* AlembicResult = nullptr;
	/** The cache the successful Alembic cook read (the project copy when one was made). */
	FString CookedAlembicPath;
	/**
	 * The copy into the project the successful Alembic cook read, still undoable: the opener commits it once
	 * the cook is published, and dropping it puts back what the copy replaced. Null when nothing was copied.
	 */
	TUniquePtr<FPendingAlembicCacheCopy> PendingCacheCopy;
	/** SkeletalMesh when valid, else StaticMesh when valid; held while the form lives. */
	UObject* SourceMesh = nullptr;
	TWeakObjectPtr<USubdivInfo> SelectedSubdivInfo;
	/** Never negative. */
	int32 Level = 2;
	/** Long package name of the static mesh a static cook generates. */
	FString OutputMeshPath;
	bool bEnableNanite = false;
	bool bUseManualFbx = true;
	FString ManualFbxPath;
	/** The source mesh's own import file. */
	FString ImportFbxPath;
	bool bCopyCacheIntoProject = true;
	TSharedPtr<FAssetThumbnailPool> ThumbnailPool;
	TSharedPtr<FAssetThumbnail> AssetThumbnail;
	TSharedPtr<STextBlock> WarningText;
	/** Offered by the picker for a new asset; held while the form lives. */
	USubdivInfoFactory* NewAssetFactory = nullptr;

private:
	bool IsAlembicMode() const { return !AlembicPath.IsEmpty(); }
	bool IsStaticMode() const;
	/** The cache's copy target inside the project; empty when no copy is offered. */
	FString GetCopyTarget() const;
	EVisibility GetMissingFbxVisibility() const;
	void SetStatus(const FText& Text, const FLinearColor& Color);
	void RequestCloseWindow();
	void SeedNewAssetDirectory();
	TSharedRef<SWidget> BuildAssetPickerRow();
	TSharedRef<SWidget> BuildOptionsColumn();

	FReply CookAlembic();
	FReply CookSkeletal(const FString& FbxOverride);
	FReply CookStatic(const FString& FbxOverride);
	/** Saves Packages through the editor, asking only for check-out; false (status line red, logged) when a save failed or was declined. */
	bool SavePackages(const TArray<UPackage*>& Packages);
};
