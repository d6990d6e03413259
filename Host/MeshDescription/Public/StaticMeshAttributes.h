#pragma once

#include "CoreMinimal.h"
#include "MeshAttributes.h"

namespace MeshAttribute
{
	namespace VertexInstance
	{
		extern MESHDESCRIPTION_API const FName TextureCoordinate;
		extern MESHDESCRIPTION_API const FName Normal;
		extern MESHDESCRIPTION_API const FName Tangent;
		extern MESHDESCRIPTION_API const FName BinormalSign;
	}

	namespace PolygonGroup
	{
		extern MESHDESCRIPTION_API const FName ImportedMaterialSlotName;
	}
}

/**
 * The attributes of a static mesh's description: vertex positions, instance normals, tangents,
 * binormal signs and UVs (one channel at first), and the group's imported material slot name.
 */
class MESHDESCRIPTION_API FStaticMeshAttributes : public FMeshAttributes
{
public:
	explicit FStaticMeshAttributes(FMeshDescription& InMeshDescription)
		: FMeshAttributes(InMeshDescription)
	{
	}

	virtual void Register(bool bKeepExistingAttribute = false) override;

	TVertexInstanceAttributesRef<FVector3f> GetVertexInstanceNormals() const;
	TVertexInstanceAttributesRef<FVector3f> GetVertexInstanceTangents() const;
	TVertexInstanceAttributesRef<float> GetVertexInstanceBinormalSigns() const;
	TVertexInstanceAttributesRef<FVector2f> GetVertexInstanceUVs() const;
	TPolygonGroupAttributesRef<FName> GetPolygonGroupMaterialSlotNames() const;
};
