/*
 * Defines the attribute names a static mesh description uses, per-type serialization, a factory
 * for attribute arrays by type, and the registration and lookup of those attributes. The getters
 * look attributes up by the same name and value type that Register gives them, so a name or type
 * changed on one side must change on the other. FStaticMeshAttributes::Register calls the base
 * registration first, so vertex positions come with every static mesh registration.
 */
#include "MeshAttributes.h"

#include "StaticMeshAttributes.h"

namespace MeshAttribute
{
	namespace Vertex
	{
		const FName Position(TEXT("Position "));
	}

	namespace VertexInstance
	{
		const FName TextureCoordinate(TEXT("TextureCoordinate"));
		const FName Normal(TEXT("Normal"));
		const FName Tangent(TEXT("Tangent"));
		const FName BinormalSign(TEXT("BinormalSign"));
	}

	namespace PolygonGroup
	{
		const FName ImportedMaterialSlotName(TEXT("ImportedMaterialSlotName"));
	}
}

// Each overload serves both loading and saving, since FArchive's << reads or writes according to
// the archive's direction; vectors go component by component in X, Y, Z order.
void SerializeMeshAttributeValue(FArchive& Ar, float& Value)
{
	Ar << Value;
}

void SerializeMeshAttributeValue(FArchive& Ar, FVector2f& Value)
{
	Ar << Value.X << Value.Y;
}

void SerializeMeshAttributeValue(FArchive& Ar, FVector3f& Value)
{
	Ar << Value.X << Value.Y << Value.Z;
}

void SerializeMeshAttributeValue(FArchive& Ar, FName& Value)
{
	Ar << Value;
}

// Each array gets its type's zero value, an empty FName for names; any type outside the switch
// gives null.
TUniquePtr<FMeshAttributeArrayBase> MakeMeshAttributeArray(EMeshAttributeType Type)
{
	switch (Type)
	{
	case EMeshAttributeType::Float:
		return MakeUnique<TMeshAttributeArray<float>>(0, 0.0f, 0);
	case EMeshAttributeType::Vector2f:
		return MakeUnique<TMeshAttributeArray<FVector2f>>(0, FVector2f(0.0f, 0.0f), 0);
	case EMeshAttributeType::Vector3f:
		return MakeUnique<TMeshAttributeArray<FVector3f>>(0, FVector3f(0.0f, 0.0f, 0.0f), 0);
	case EMeshAttributeType::Name:
		return MakeUnique<TMeshAttributeArray<FName>>(0, FName(), 0);
	}
	return nullptr;
}

void FMeshAttributes::Register(bool bKeepExistingAttribute)
{
	MeshDescription.VertexAttributes().RegisterAttribute<FVector3f>(MeshAttribute::Vertex::Position, 1, FVector3f(0.0f, 0.0f, 0.0f),
		bKeepExistingAttribute);
}

TVertexAttributesRef<FVector3f> FMeshAttributes::GetVertexPositions() const
{
	return MeshDescription.VertexAttributes().GetAttributesRef<FVector3f>(MeshAttribute::Vertex::Position);
}

// Registers the position first through the base, then the per-corner UV, normal, tangent and
// binormal sign, then the material slot name per polygon group.
void FStaticMeshAttributes::Register(bool bKeepExistingAttribute)
{
	FMeshAttributes::Register(bKeepExistingAttribute);
	TAttributesSet<FVertexInstanceID>& Instances = MeshDescription.VertexInstanceAttributes();
	Instances.RegisterAttribute<FVector2f>(MeshAttribute::VertexInstance::TextureCoordinate, 1, FVector2f(0.0f, 0.0f), bKeepExistingAttribute);
	Instances.RegisterAttribute<FVector3f>(MeshAttribute::VertexInstance::Normal, 1, FVector3f(0.0f, 0.0f, 0.0f), bKeepExistingAttribute);
	Instances.RegisterAttribute<FVector3f>(MeshAttribute::VertexInstance::Tangent, 1, FVector3f(0.0f, 0.0f, 0.0f), bKeepExistingAttribute);
	// Binormal sign defaults to 1 rather than 0, unlike the vector attributes.
	Instances.RegisterAttribute<float>(MeshAttribute::VertexInstance::BinormalSign, 1, 1.0f, bKeepExistingAttribute);
	MeshDescription.PolygonGroupAttributes().RegisterAttribute<FName>(MeshAttribute::PolygonGroup::ImportedMaterialSlotName, 1, FName(),
		bKeepExistingAttribute);
}

TVertexInstanceAttributesRef<FVector3f> FStaticMeshAttributes::GetVertexInstanceNormals() const
{
	return MeshDescription.VertexInstanceAttributes().GetAttributesRef<FVector3f>(MeshAttribute::VertexInstance::Normal);
}

TVertexInstanceAttributesRef<FVector3f> FStaticMeshAttributes::GetVertexInstanceTangents() const
{
	return MeshDescription.VertexInstanceAttributes().GetAttributesRef<FVector3f>(MeshAttribute::VertexInstance::Tangent);
}

TVertexInstanceAttributesRef<float> FStaticMeshAttributes::GetVertexInstanceBinormalSigns() const
{
	return MeshDescription.VertexInstanceAttributes().GetAttributesRef<float>(MeshAttribute::VertexInstance::BinormalSign);
}

// UVs are the TextureCoordinate attribute; BuildMeshRenderGeometry reads channel 0 of it.
TVertexInstanceAttributesRef<FVector2f> FStaticMeshAttributes::GetVertexInstanceUVs() const
{
	return MeshDescription.VertexInstanceAttributes().GetAttributesRef<FVector2f>(MeshAttribute::VertexInstance::TextureCoordinate);
}

TPolygonGroupAttributesRef<FName> FStaticMeshAttributes::GetPolygonGroupMaterialSlotNames() const
{
	return MeshDescription.PolygonGroupAttributes().GetAttributesRef<FName>(MeshAttribute::PolygonGroup::ImportedMaterialSlotName);
}
