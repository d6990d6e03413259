#pragma once

#include "CoreMinimal.h"
#include "UObject/ObjectMacros.h"

class FMeshDescription;
class UObject;
class USkeletalMesh;
class UStaticMesh;

namespace UnFbx
{
	/**
	 * Imports the polygon meshes of an FBX file, in their default pose, as one mesh asset, the way
	 * the editor's FBX import does: the scene brought to Z up and centimetres with X negated into the
	 * engine's axes, a material slot (with a new material) per distinct FBX material name in order of
	 * first use, the import data naming the file, and LOD 0 render data with render vertices split
	 * where normals or UVs differ and a section per material. Game thread.
	 */
	class UNREALED_API FFbxMeshImporter
	{
	public:
		/**
		 * A static mesh named Name in InParent: one source model whose description holds the file's
		 * geometry, built into render data. Null with OutError when the file cannot be read or holds
		 * no polygon; nothing is created then.
		 */
		static UStaticMesh* ImportStaticMesh(const FString& Filename, UObject* InParent, FName Name, EObjectFlags Flags, FString& OutError);

		/** A skeletal mesh named Name in InParent with the same geometry as its LOD 0 render data; null with OutError as above. */
		static USkeletalMesh* ImportSkeletalMesh(const FString& Filename, UObject* InParent, FName Name, EObjectFlags Flags, FString& OutError);

		/**
		 * The file's geometry as a mesh description with the static mesh attributes: a vertex per used
		 * control point of each mesh node, a corner per polygon vertex with its normal and first UV,
		 * a polygon group per material; OutSlotNames names the groups. False with OutError.
		 */
		static bool ReadMeshDescription(const FString& Filename, FMeshDescription& OutDescription, TArray<FName>& OutSlotNames, FString& OutError);
	};
}
