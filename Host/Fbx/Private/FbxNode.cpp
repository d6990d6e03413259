#include <fbxsdk/scene/fbxscene.h>
#include <fbxsdk/scene/geometry/fbxmesh.h>
#include <fbxsdk/scene/geometry/fbxnode.h>

#include <algorithm>
#include <cmath>

namespace fbxsdk
{
	namespace
	{
		FbxAMatrix Translation(const FbxDouble3& Value, double Sign = 1.0)
		{
			FbxAMatrix Result;
			Result.SetT(FbxVector4(Value[0] * Sign, Value[1] * Sign, Value[2] * Sign));
			return Result;
		}

		FbxAMatrix Scaling(const FbxDouble3& Value)
		{
			FbxAMatrix Result;
			Result.SetS(FbxVector4(Value[0], Value[1], Value[2]));
			return Result;
		}

		FbxAMatrix AxisRotation(int Axis, double Degrees)
		{
			FbxVector4 Angles(0.0, 0.0, 0.0, 0.0);
			Angles[Axis] = Degrees;
			FbxAMatrix Result;
			Result.SetR(Angles);
			return Result;
		}

		/** Euler rotation; the order names the axis applied first. */
		FbxAMatrix EulerRotation(const FbxDouble3& Degrees, EFbxRotationOrder Order)
		{
			static constexpr int Axes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
			// Spheric XYZ has no static meaning of its own; it evaluates as XYZ.
			const int OrderIndex = Order >= eEulerXYZ && Order <= eEulerZYX ? static_cast<int>(Order) : 0;
			FbxAMatrix Result;
			for (const int Axis : Axes[OrderIndex])
			{
				Result = AxisRotation(Axis, Degrees[Axis]) * Result;
			}
			return Result;
		}

		FbxAMatrix LinearPart(const FbxAMatrix& Matrix)
		{
			FbxAMatrix Result = Matrix;
			Result.SetT(FbxVector4(0.0, 0.0, 0.0));
			return Result;
		}

		/** The parent's global split into rotation and scale; shear, which a rotation and scale cannot hold, is dropped. */
		void SplitRotationScale(const FbxAMatrix& Global, FbxAMatrix& OutRotation, FbxAMatrix& OutScale)
		{
			const FbxVector4 Scale = Global.GetS();
			OutScale.SetIdentity();
			OutScale.SetS(Scale);
			OutRotation = LinearPart(Global);
			for (int Row = 0; Row < 3; ++Row)
			{
				for (int Column = 0; Column < 3; ++Column)
				{
					OutRotation.mData[Row][Column] = Scale[Row] != 0.0 ? Global.mData[Row][Column] / Scale[Row] : (Row == Column ? 1.0 : 0.0);
				}
			}
		}
	}

	int FbxNode::GetChildCount(bool bRecursive) const
	{
		int Count = static_cast<int>(Children.size());
		if (bRecursive)
		{
			for (const FbxNode* Child : Children)
			{
				Count += Child->GetChildCount(true);
			}
		}
		return Count;
	}

	FbxNode* FbxNode::GetChild(int Index) const
	{
		return Index >= 0 && Index < static_cast<int>(Children.size()) ? Children[static_cast<size_t>(Index)] : nullptr;
	}

	bool FbxNode::AddChild(FbxNode* Child)
	{
		if (!Child || Child->Parent)
		{
			return false;
		}
		for (const FbxNode* Ancestor = this; Ancestor; Ancestor = Ancestor->Parent)
		{
			if (Ancestor == Child)
			{
				return false;
			}
		}
		Child->Parent = this;
		Children.push_back(Child);
		return true;
	}

	FbxMesh* FbxNode::GetMesh() const
	{
		return Attribute && Attribute->GetAttributeType() == FbxNodeAttribute::eMesh ? static_cast<FbxMesh*>(Attribute) : nullptr;
	}

	void FbxNode::SetNodeAttribute(FbxNodeAttribute* InAttribute)
	{
		if (Attribute)
		{
			auto& Nodes = Attribute->Nodes;
			Nodes.erase(std::remove(Nodes.begin(), Nodes.end(), this), Nodes.end());
		}
		Attribute = InAttribute;
		if (Attribute)
		{
			Attribute->Nodes.push_back(this);
		}
	}

	FbxSurfaceMaterial* FbxNode::GetMaterial(int Index) const
	{
		return Index >= 0 && Index < GetMaterialCount() ? Materials[static_cast<size_t>(Index)] : nullptr;
	}

	int FbxNode::AddMaterial(FbxSurfaceMaterial* Material)
	{
		if (!Material)
		{
			return -1;
		}
		Materials.push_back(Material);
		return GetMaterialCount() - 1;
	}

	FbxVector4 FbxNode::GetGeometricTranslation(EPivotSet) const
	{
		return FbxVector4(Transform.GeometricTranslation);
	}

	FbxVector4 FbxNode::GetGeometricRotation(EPivotSet) const
	{
		return FbxVector4(Transform.GeometricRotation);
	}

	FbxVector4 FbxNode::GetGeometricScaling(EPivotSet) const
	{
		return FbxVector4(Transform.GeometricScaling);
	}

	FbxAMatrix FbxNode::EvaluateLocalTransform(FbxTime, EPivotSet, bool, bool)
	{
		const FbxNodeTransform& P = Transform;
		const bool bActive = P.bRotationActive;
		const FbxAMatrix Rotation = EulerRotation(P.LclRotation, bActive ? P.RotationOrder : eEulerXYZ);
		FbxAMatrix PreRotation, PostRotationInverse;
		if (bActive)
		{
			PreRotation = EulerRotation(P.PreRotation, eEulerXYZ);
			PostRotationInverse = EulerRotation(P.PostRotation, eEulerXYZ).Inverse();
		}
		return Translation(P.LclTranslation) * Translation(P.RotationOffset) * Translation(P.RotationPivot) * PreRotation
			* Rotation * PostRotationInverse * Translation(P.RotationPivot, -1.0) * Translation(P.ScalingOffset)
			* Translation(P.ScalingPivot) * Scaling(P.LclScaling) * Translation(P.ScalingPivot, -1.0);
	}

	FbxAMatrix FbxNode::EvaluateGlobalTransform(FbxTime Time, EPivotSet PivotSet, bool bApplyTarget, bool bForceEval)
	{
		// Walk down from the topmost ancestor so that a deep hierarchy costs no recursion.
		std::vector<FbxNode*> Chain;
		for (FbxNode* Node = this; Node; Node = Node->Parent)
		{
			Chain.push_back(Node);
		}
		FbxAMatrix Global;
		for (auto It = Chain.rbegin(); It != Chain.rend(); ++It)
		{
			FbxNode* Node = *It;
			const FbxScene* Scene = Node->GetScene();
			const bool bSceneRoot = Scene && Scene->GetRootNode() == Node;
			if (!Node->Parent)
			{
				// The scene's root stands at the origin; a node outside any hierarchy has only its own transform.
				Global = bSceneRoot ? FbxAMatrix() : Node->EvaluateLocalTransform(Time, PivotSet, bApplyTarget, bForceEval);
				continue;
			}
			const FbxAMatrix Local = Node->EvaluateLocalTransform(Time, PivotSet, bApplyTarget, bForceEval);
			if (Scene && Scene->GetRootNode() == Node->Parent)
			{
				// The axis and unit conversions sit above the root's children, whatever they inherit.
				Global = Scene->GetConversionTransform() * Local;
				continue;
			}
			const EFbxInheritType Inherit = Node->Transform.InheritType;
			if (Inherit == eInheritRSrs)
			{
				Global = Global * Local;
				continue;
			}
			// RrSs: the parent's scale acts after the child's rotation; Rrs: the parent's scale does not reach
			// the child's rotation and scale. The child's position moves with the full parent transform either way.
			FbxAMatrix ParentRotation, ParentScale;
			SplitRotationScale(Global, ParentRotation, ParentScale);
			const FbxVector4 Position = Global.MultT(Local.GetT());
			FbxAMatrix Linear = Inherit == eInheritRrSs ? ParentRotation * LinearPart(Local) * ParentScale
														: ParentRotation * LinearPart(Local);
			Linear.SetT(Position);
			Global = Linear;
		}
		return Global;
	}
}
