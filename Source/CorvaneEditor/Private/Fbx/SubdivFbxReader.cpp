/*
 * Reads an FBX file into one control cage. It checks that the file exists, imports it through a
 * scoped manager, converts axes and units, and collects every mesh instance under the root. Each
 * instance is then appended to a cage built aside, which is moved into OutCage only when every
 * append succeeds. Whether any mesh has UVs is settled before the first append.
 */
#include "Fbx/SubdivFbxReader.h"

#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/PlatformFileManager.h"
#include "SubdivCage.h"
#include "Fbx/SubdivFbxMeshReader.h"

#include <fbxsdk.h>

namespace
{
	/** Destroys the manager, and with it the scene and every object made for the read, on every way out. */
	class FFbxManagerScope
	{
	public:
		FFbxManagerScope()
			: Manager(FbxManager::Create()) {}
		~FFbxManagerScope() { Manager->Destroy(); }
		// A copy would destroy the same manager twice.
		FFbxManagerScope(const FFbxManagerScope&) = delete;
		FFbxManagerScope& operator=(const FFbxManagerScope&) = delete;

		FbxManager* Get() const { return Manager; }

	private:
		FbxManager* Manager;
	};

	/** Brings the scene to Z up, right-handed, centimetres; axes first, both before any geometry is read. */
	void ConvertToCageAxesAndUnits(FbxScene* Scene)
	{
		const FbxAxisSystem CageAxes(FbxAxisSystem::eZAxis, FbxAxisSystem::eParityOdd, FbxAxisSystem::eRightHanded);
		// ConvertScene runs only when the file's axes differ.
		if (Scene->GetGlobalSettings().GetAxisSystem() != CageAxes)
		{
			CageAxes.ConvertScene(Scene);
		}
		FbxSystemUnit::cm.ConvertScene(Scene, FbxSystemUnit::DefaultConversionOptions);
	}
}

bool FSubdivFbxReader::ReadCage(const FString& Path, FSubdivCage& OutCage, FString& OutError)
{
	OutCage = FSubdivCage();
	if (!FPlatformFileManager::Get().GetPlatformFile().FileExists(*Path))
	{
		OutError = FString::Printf(TEXT("FBX not found: %s"), *Path);
		return false;
	}

	FFbxManagerScope ManagerScope;
	FbxManager* Manager = ManagerScope.Get();
	Manager->SetIOSettings(FbxIOSettings::Create(Manager, IOSROOT));
	FbxImporter* Importer = FbxImporter::Create(Manager, "");
	if (!Importer->Initialize(TCHAR_TO_UTF8(*Path), -1, Manager->GetIOSettings()))
	{
		OutError = FString::Printf(TEXT("FBX init failed: %hs"), Importer->GetStatus().GetErrorString());
		return false;
	}
	FbxScene* Scene = FbxScene::Create(Manager, "scene");
	// The error text is taken before Destroy because the status belongs to the importer.
	const bool bImported = Importer->Import(Scene, false);
	if (!bImported)
	{
		OutError = FString::Printf(TEXT("FBX import failed: %hs"), Importer->GetStatus().GetErrorString());
	}
	Importer->Destroy();
	if (!bImported)
	{
		return false;
	}
	ConvertToCageAxesAndUnits(Scene);

	TArray<FSubdivFbxMeshInstance> Instances;
	CollectFbxMeshes(Scene->GetRootNode(), Instances);
	if (Instances.IsEmpty())
	{
		OutError = TEXT("no mesh in FBX");
		return false;
	}
	// Decided over all instances first, so in a mixed file a mesh without UVs still gets one zero
	// UV per corner. FaceVertexUVIndices then stays the same length as FaceVertexIndices.
	bool bAnyMeshHasUVs = false;
	for (const FSubdivFbxMeshInstance& Instance : Instances)
	{
		bAnyMeshHasUVs = bAnyMeshHasUVs || FindFbxCageUVSet(Instance.Mesh) != nullptr;
	}

	// Built aside and published whole, so that a refused file leaves the caller's cage empty.
	FSubdivCage Cage;
	FSubdivFbxMaterialSlots MaterialSlots;
	for (const FSubdivFbxMeshInstance& Instance : Instances)
	{
		if (!ReadFbxMeshIntoCage(Instance, bAnyMeshHasUVs, Cage, MaterialSlots, OutError))
		{
			return false;
		}
	}
	// Only used control points are appended, so meshes that have points but no polygons end up
	// here.
	if (Cage.Positions.IsEmpty() || Cage.VertsPerFace.IsEmpty())
	{
		OutError = TEXT("empty mesh");
		return false;
	}
	OutCage = MoveTemp(Cage);
	OutError.Empty();
	return true;
}
