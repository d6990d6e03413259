/*
 * Builds the fuzzer's small project in memory and saves it. MakeAsset fills a USubdivInfo with a
 * unit-square cage and levels from MakeLevel, each level's stencils reading the level below it.
 * Save stores that asset, then a skeletal mesh whose subdivision user data points at it at level
 * 2, then a map from MakeMap that uses both. Afterwards it clears RF_Standalone on all three and
 * collects them. Every save is attempted, even after an earlier one fails.
 */
#include "FuzzProject.h"

#include "Components/SkeletalMeshComponent.h"
#include "Engine/SkeletalMesh.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"
#include "Misc/PackageName.h"
#include "SubdivAssetUserData.h"
#include "SubdivComponent.h"
#include "SubdivInfo.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Package.h"
#include "UObject/SavePackage.h"
#include "UObject/UObjectGlobals.h"

namespace
{
	/**
	 * A small level: each point the average of two points of the level below, a strip of triangles
	 * over the points, one UV per unwelded corner, two sections. Counts and arrays agree, so a loaded
	 * copy passes every check and mutations start from a valid level.
	 */
	FSubdivLevel MakeLevel(int32 LevelIndex, int32 NumPointsBelow)
	{
		FSubdivLevel Level;
		// Level i has 4 + 2i points and a strip of points - 2 triangles: level 0 has 4 points, 2
		// triangles and 6 unwelded corners, and level 2 has 8, 6 and 18.
		Level.NumOutVerts = 4 + 2 * LevelIndex;
		Level.NumRenderTriangles = Level.NumOutVerts - 2;
		Level.NumRenderVertsUnwelded = 3 * Level.NumRenderTriangles;
		for (int32 Point = 0; Point < Level.NumOutVerts; ++Point)
		{
			Level.StencilCounts.Add(2);
			Level.StencilOffsets.Add(2 * Point);
			// The modulo keeps both stencil indices inside the level below even when this level
			// has more points: at level 1 (6 points over 4), point 5 reads points 1 and 2 below.
			Level.StencilIndices.Append({Point % NumPointsBelow, (Point + 1) % NumPointsBelow});
			Level.StencilWeights.Append({0.5f, 0.5f});
			Level.RefLimitPositions.Add(FVector3f(float(Point), float(Point % 2), 0.25f * float(LevelIndex)));
		}
		for (int32 Triangle = 0; Triangle < Level.NumRenderTriangles; ++Triangle)
		{
			// Triangle t uses points t, t+1 and t+2, so the largest index is NumRenderTriangles +
			// 1 = NumOutVerts - 1, which is inside the level.
			Level.RenderIndices.Append({Triangle, Triangle + 1, Triangle + 2});
			for (int32 Corner = 0; Corner < 3; ++Corner)
			{
				Level.RenderIndicesUnwelded.Add(3 * Triangle + Corner);
				Level.RenderVertToPoint.Add(Triangle + Corner);
				Level.RenderUVs.Add(FVector2f(0.5f * float(Corner), float(Triangle)));
			}
		}
		// Init empties the box first, so the result is exactly the box of the limit positions.
		Level.Bounds.Init();
		for (const FVector3f& Position : Level.RefLimitPositions)
		{
			Level.Bounds += Position;
		}
		Level.Sections.Add({0, 0, 1});
		Level.Sections.Add({1, 3, Level.NumRenderTriangles - 1});
		return Level;
	}

	bool SavePackageTo(UPackage* Package, UObject* Asset, const std::filesystem::path& File)
	{
		// Made first so that nested names such as Demo/WavyTorus.uasset have a folder; this
		// overload throws on failure instead of returning an error code.
		std::filesystem::create_directories(File.parent_path());
		FSavePackageArgs Args;
		return UPackage::SavePackage(Package, Asset, UTF8_TO_TCHAR(File.string().c_str()), Args);
	}

	/** The map: an older plain actor rooted at a subdivision component of Asset, and a placed skeletal mesh of Mesh. */
	UWorld* MakeMap(USubdivInfo* Asset, USkeletalMesh* Mesh)
	{
		UWorld::InitializationValues Values;
		Values.bCreateRenderScene = false;
		UPackage* Package = CreatePackage(FuzzProject::MapPackage);
		UWorld* World = UWorld::CreateWorld(EWorldType::Editor, false, FName(*FPackageName::GetShortName(FuzzProject::MapPackage)), Package, true,
			ERHIFeatureLevel::Num, &Values);
		// Public and standalone so the world can be saved as the map's asset and stays alive until
		// Save clears RF_Standalone.
		World->SetFlags(RF_Public | RF_Standalone);
		FActorSpawnParameters Parameters;
		// One Parameters object serves both spawns; only its Name changes between them.
		Parameters.Name = FName(TEXT("OlderTorus"));
		AActor* Older = World->SpawnActor(AActor::StaticClass(), static_cast<const FVector*>(nullptr), nullptr, Parameters);
		USubdivComponent* Component = NewObject<USubdivComponent>(Older, TEXT("LegacySubdiv"));
		Component->SubdivInfo = Asset;
		// Level 2 is the highest level the saved asset has, since Save asks MakeAsset for 3 levels
		// and that gives MaxLevel 2.
		Component->SubdivLevel = 2;
		Older->SetRootComponent(Component);
		Parameters.Name = FName(TEXT("PlacedMesh"));
		AActor* Placed = World->SpawnActor(AActor::StaticClass(), static_cast<const FVector*>(nullptr), nullptr, Parameters);
		USkeletalMeshComponent* MeshComponent = NewObject<USkeletalMeshComponent>(Placed, TEXT("Mesh"));
		MeshComponent->SetSkeletalMeshAsset(Mesh);
		Placed->SetRootComponent(MeshComponent);
		return World;
	}
}

namespace FuzzProject
{
	USubdivInfo* MakeAsset(const FString& PackageName, int32 NumLevels, bool bWithSlotsAndSources)
	{
		UPackage* Package = CreatePackage(*PackageName);
		USubdivInfo* Info = NewObject<USubdivInfo>(Package, FName(*FPackageName::GetShortName(PackageName)), RF_Public | RF_Standalone);
		Info->StencilFormatVersion = USubdivInfo::CurrentStencilFormatVersion;
		Info->CageVertices = {FVector3f(0, 0, 0), FVector3f(1, 0, 0), FVector3f(1, 1, 0), FVector3f(0, 1, 0)};
		Info->NumCageVertices = Info->CageVertices.Num();
		// NumLevels 0 gives MaxLevel -1 and an empty Levels array, as in the no-levels seed.
		Info->MaxLevel = NumLevels - 1;
		// Level 0's stencils read the 4 cage vertices, and each later level reads the one before
		// it: 4, 6, then 8 points for 3 levels.
		int32 NumPointsBelow = Info->NumCageVertices;
		for (int32 LevelIndex = 0; LevelIndex < NumLevels; ++LevelIndex)
		{
			Info->Levels.Add(MakeLevel(LevelIndex, NumPointsBelow));
			NumPointsBelow = Info->Levels.Last().NumOutVerts;
		}
		// The Alembic fields agree with each other and with the cage: 4 raw points remapped one to
		// one, and 4 control points mapped to render vertices 0 to 3.
		if (bWithSlotsAndSources)
		{
			Info->MaterialSlots.SetNum(2);
			Info->MaterialSlots[0].SlotName = FName(TEXT("Body"));
			Info->MaterialSlots[1].SlotName = FName(TEXT("Trim"));
			Info->SourceAlembicPath = TEXT("AlembicSource/seed.abc");
			Info->AlembicMeshObjects = {TEXT("/root/seed")};
			Info->AlembicPointRemap = {0, 1, 2, 3};
			Info->AlembicNumRawPoints = 4;
			Info->AlembicFrameRate = 24.0f;
			Info->AlembicNumSamples = 3;
			Info->AlembicEndFrame = 2;
			Info->CtrlPointToRenderVertex = {0, 1, 2, 3};
			Info->NumRenderVertices = 4;
		}
		// A fresh GUID on each call, so two assets built alike still differ here.
		Info->CookVersion = FGuid::NewGuid();
		return Info;
	}

	bool Save(const std::filesystem::path& ContentDir)
	{
		USubdivInfo* Asset = MakeAsset(AssetPackage, 3, true);
		// Each later save is written before the && so that a failed earlier save does not skip it.
		bool bSaved = SavePackageTo(Asset->GetPackage(), Asset, ContentDir / AssetFile);
		UPackage* MeshOuter = CreatePackage(MeshPackage);
		USkeletalMesh* Mesh = NewObject<USkeletalMesh>(MeshOuter, FName(*FPackageName::GetShortName(MeshPackage)), RF_Public | RF_Standalone);
		USubdivAssetUserData::AttachOrUpdate(Mesh, Asset)->SubdivLevel = 2;
		bSaved = SavePackageTo(MeshOuter, Mesh, ContentDir / MeshFile) && bSaved;
		UWorld* World = MakeMap(Asset, Mesh);
		bSaved = SavePackageTo(World->GetPackage(), World, ContentDir / MapFile) && bSaved;

		World->DestroyWorld(false);
		// Clearing RF_Standalone and marking objects and packages as garbage lets CollectGarbage
		// free all three. None of them is then among the packages the fuzzer records as existing
		// right after Save.
		for (UObject* Object : {static_cast<UObject*>(World), static_cast<UObject*>(Mesh), static_cast<UObject*>(Asset)})
		{
			Object->ClearFlags(RF_Standalone);
			Object->MarkAsGarbage();
			Object->GetPackage()->MarkAsGarbage();
		}
		CollectGarbage();
		return bSaved;
	}
}
