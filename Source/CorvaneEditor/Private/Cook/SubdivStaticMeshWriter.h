#pragma once

#include "CoreMinimal.h"
#include "CorvaneEditorTesting.h"
#include "Engine/StaticMesh.h"

class FMeshDescription;
class UPackage;

/** What the static-mesh writer is asked to do. */
struct FSubdivStaticMeshWriteRequest
{
	/** The mesh that was cooked. */
	UStaticMesh* SourceMesh = nullptr;

	/** Long package name of the generated asset, such as /Game/Meshes/Rock_2_Subdiv; the asset is named after its last element. */
	FString OutputPackagePath;

	/** The material slots given to the generated mesh. */
	TArray<FStaticMaterial> Materials;

	/** Enable Nanite on the generated mesh. */
	bool bNanite = false;

	/** The subdivision level baked, recorded by the link. */
	int32 Level = 0;
};

/** The preflight's verdict on a target path. */
enum class ESubdivStaticMeshWriteDecision : uint8
{
	/** No asset at the path: a new one is made, in a new or an existing package. */
	Create = 0,
	/** The path holds a static mesh generated earlier from the same source: it is rewritten in place, keeping the object. */
	UpdateInPlace = 1,
	/** Anything else; nothing is written. */
	Refuse = 2,
};

/** False with OutError for an empty path or one that is not a valid long package name (read-only roots included). */
CORVANEEDITOR_TESTING_API bool ValidateOutputPackagePath(const FString& Path, FString& OutError);

/**
 * The package at a valid output path: the one in memory, else the one on disk, loaded now. True with
 * a null OutPackage when there is neither; false with OutError when the one on disk cannot be loaded.
 */
CORVANEEDITOR_TESTING_API bool FindExistingOutputPackage(const FString& Path, UPackage*& OutPackage, FString& OutError);

/**
 * Decides whether Request's target may be written. May load the package at the path; never creates
 * one. OutPackage is the target's package when it exists, OutExistingMesh the mesh to update in place.
 */
CORVANEEDITOR_TESTING_API ESubdivStaticMeshWriteDecision PreflightStaticMeshWrite(const FSubdivStaticMeshWriteRequest& Request,
	UPackage*& OutPackage, UStaticMesh*& OutExistingMesh, FString& OutError);

/** Whether WriteStaticMeshAsset would accept the target: the preflight does not refuse. Creates no package. */
CORVANEEDITOR_TESTING_API bool CanWriteStaticMesh(const FSubdivStaticMeshWriteRequest& Request, FString& OutError);

/**
 * Creates the generated mesh or updates it in place from Description (moved into the mesh), applies
 * the bake's build settings, builds it and links it with the source. Null with OutError when the
 * preflight refuses or the build produces no render data: an updated mesh then gets back exactly what
 * it had (source models, materials, settings, render data, package state), and a new mesh is removed
 * again so that a retry to the same path is not refused. Game thread; saves nothing.
 */
CORVANEEDITOR_TESTING_API UStaticMesh* WriteStaticMeshAsset(FMeshDescription&& Description, const FSubdivStaticMeshWriteRequest& Request,
	FString& OutError);
