/*
 * Holds a geometry's control points together with its UV and material layer elements, which mesh
 * types inherit through FbxGeometry; FbxGeometry adds nothing of its own. Both constructors are
 * protected, so only derived attributes such as a mesh are built from them. Layer elements are
 * reached by index, and this object keeps ownership of every element it hands out through its
 * accessors.
 */
#pragma once

#include <fbxsdk/core/base/fbxstatus.h>
#include <fbxsdk/core/math/fbxvector4.h>
#include <fbxsdk/scene/geometry/fbxlayer.h>
#include <fbxsdk/scene/geometry/fbxnodeattribute.h>

#include <memory>
#include <vector>

namespace fbxsdk
{
	/** Control points and layer elements of a geometry. */
	class FBXSDK_DLL FbxGeometryBase : public FbxNodeAttribute
	{
	public:
		int GetControlPointsCount() const { return static_cast<int>(ControlPoints.size()); }
		/** Null when there are none. */
		FbxVector4* GetControlPoints(FbxStatus* OutStatus = nullptr) const;
		/** Zero vector when out of range. */
		FbxVector4 GetControlPointAt(int Index) const;
		void InitControlPoints(int Count);
		void SetControlPointAt(const FbxVector4& Point, int Index);

		/** UV elements in file order; the type filter is accepted for the SDK's signature. */
		int GetElementUVCount(FbxLayerElement::EType Type = FbxLayerElement::eUnknown) const;
		FbxGeometryElementUV* GetElementUV(int Index = 0, FbxLayerElement::EType Type = FbxLayerElement::eUnknown);
		const FbxGeometryElementUV* GetElementUV(int Index = 0, FbxLayerElement::EType Type = FbxLayerElement::eUnknown) const;
		FbxGeometryElementUV* CreateElementUV(const char* UVSetName);

		int GetElementMaterialCount() const { return static_cast<int>(MaterialElements.size()); }
		FbxGeometryElementMaterial* GetElementMaterial(int Index = 0);
		const FbxGeometryElementMaterial* GetElementMaterial(int Index = 0) const;
		FbxGeometryElementMaterial* CreateElementMaterial();

	protected:
		FbxGeometryBase(FbxManager& InManager, const char* InName)
			: FbxNodeAttribute(InManager, InName) {}

	private:
		mutable std::vector<FbxVector4> ControlPoints;
		/* Each element sits in its own heap allocation, so element addresses stay fixed when the
		   vector grows, since only the owning pointers move; the elements are destroyed with the
		   geometry. */
		std::vector<std::unique_ptr<FbxGeometryElementUV>> UVElements;
		std::vector<std::unique_ptr<FbxGeometryElementMaterial>> MaterialElements;
	};

	class FBXSDK_DLL FbxGeometry : public FbxGeometryBase
	{
	protected:
		FbxGeometry(FbxManager& InManager, const char* InName)
			: FbxGeometryBase(InManager, InName) {}
	};
}
