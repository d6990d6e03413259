#pragma once

#include <fbxsdk/core/base/fbxtime.h>
#include <fbxsdk/core/fbxobject.h>
#include <fbxsdk/core/math/fbxaffinematrix.h>

#include <vector>

namespace fbxsdk
{
	class FbxMesh;
	class FbxNodeAttribute;
	class FbxSurfaceMaterial;

	enum EFbxRotationOrder
	{
		eEulerXYZ,
		eEulerXZY,
		eEulerYZX,
		eEulerYXZ,
		eEulerZXY,
		eEulerZYX,
		eSphericXYZ
	};

	/** How a node takes its parent's rotation (r) and scale (s); upper case is the parent's. */
	enum FbxTransform_EInheritType
	{
		eInheritRrSs,
		eInheritRSrs,
		eInheritRrs
	};
	using EFbxInheritType = FbxTransform_EInheritType;

	/** The static (default) transform of a node, as the file's Model properties give it. */
	struct FbxNodeTransform
	{
		FbxDouble3 LclTranslation;
		FbxDouble3 LclRotation;
		FbxDouble3 LclScaling{1.0, 1.0, 1.0};
		EFbxRotationOrder RotationOrder = eEulerXYZ;
		bool bRotationActive = false;
		FbxDouble3 PreRotation;
		FbxDouble3 PostRotation;
		FbxDouble3 RotationOffset;
		FbxDouble3 RotationPivot;
		FbxDouble3 ScalingOffset;
		FbxDouble3 ScalingPivot;
		EFbxInheritType InheritType = eInheritRrSs;
		FbxDouble3 GeometricTranslation;
		FbxDouble3 GeometricRotation;
		FbxDouble3 GeometricScaling{1.0, 1.0, 1.0};
	};

	/** A transform in the scene hierarchy with an optional attribute (a mesh) and material slots. */
	class FBXSDK_DLL FbxNode : public FbxObject
	{
	public:
		enum EPivotSet
		{
			eSourcePivot,
			eDestinationPivot
		};

		static FbxNode* Create(FbxManager* Manager, const char* Name);

		FbxNode* GetParent() const { return Parent; }
		/** Direct children, or every descendant when bRecursive. */
		int GetChildCount(bool bRecursive = false) const;
		/** Null when out of range. */
		FbxNode* GetChild(int Index) const;
		bool AddChild(FbxNode* Child);

		FbxNodeAttribute* GetNodeAttribute() const { return Attribute; }
		/** The attribute when it is a mesh, else null. */
		FbxMesh* GetMesh() const;
		void SetNodeAttribute(FbxNodeAttribute* InAttribute);

		int GetMaterialCount() const { return static_cast<int>(Materials.size()); }
		/** Materials in connection order; null when out of range. */
		FbxSurfaceMaterial* GetMaterial(int Index) const;
		int AddMaterial(FbxSurfaceMaterial* Material);

		FbxVector4 GetGeometricTranslation(EPivotSet PivotSet) const;
		FbxVector4 GetGeometricRotation(EPivotSet PivotSet) const;
		FbxVector4 GetGeometricScaling(EPivotSet PivotSet) const;

		/**
		 * The node's transform relative to its parent in the static pose:
		 * T * Roff * Rp * Rpre * R * Rpost^-1 * Rp^-1 * Soff * Sp * S * Sp^-1. Rotation order and
		 * pre/post rotation apply only while RotationActive is set. The geometric transform is not part of it.
		 */
		FbxAMatrix EvaluateLocalTransform(FbxTime Time = FBXSDK_TIME_INFINITE, EPivotSet PivotSet = eSourcePivot,
			bool bApplyTarget = false, bool bForceEval = false);
		/**
		 * The node's transform in the scene: the parent's global combined with the local transform by the
		 * inherit type. A child of the root node also takes the scene's axis and unit conversion.
		 */
		FbxAMatrix EvaluateGlobalTransform(FbxTime Time = FBXSDK_TIME_INFINITE, EPivotSet PivotSet = eSourcePivot,
			bool bApplyTarget = false, bool bForceEval = false);

		const FbxNodeTransform& GetTransformProperties() const { return Transform; }
		void SetTransformProperties(const FbxNodeTransform& InTransform) { Transform = InTransform; }

	private:
		friend class FbxManager;
		FbxNode(FbxManager& InManager, const char* InName)
			: FbxObject(InManager, InName) {}

		FbxNode* Parent = nullptr;
		std::vector<FbxNode*> Children;
		FbxNodeAttribute* Attribute = nullptr;
		std::vector<FbxSurfaceMaterial*> Materials;
		FbxNodeTransform Transform;
	};
}
