#pragma once

#include <fbxsdk/core/base/fbxstring.h>
#include <fbxsdk/core/math/fbxvector2.h>

#include <vector>

namespace fbxsdk
{
	class FbxSurfaceMaterial;

	/** A per-element array of a layer element. GetAt is range-safe: out of range gives T(). */
	template <typename T>
	class FbxLayerElementArrayTemplate
	{
	public:
		int GetCount() const { return static_cast<int>(Values.size()); }
		T GetAt(int Index) const
		{
			if (Index < 0 || Index >= GetCount())
			{
				return T();
			}
			return Values[static_cast<size_t>(Index)];
		}
		T operator[](int Index) const { return GetAt(Index); }
		void SetAt(int Index, const T& Value)
		{
			if (Index >= 0 && Index < GetCount())
			{
				Values[static_cast<size_t>(Index)] = Value;
			}
		}
		int Add(const T& Value)
		{
			Values.push_back(Value);
			return GetCount() - 1;
		}
		void Clear() { Values.clear(); }
		void Resize(int Count) { Values.resize(Count > 0 ? static_cast<size_t>(Count) : 0); }

	private:
		std::vector<T> Values;
	};

	/** How a layer element's values map onto the mesh and how they are referenced. */
	class FBXSDK_DLL FbxLayerElement
	{
	public:
		enum EType
		{
			eUnknown,
			eNormal,
			eBiNormal,
			eTangent,
			eMaterial,
			ePolygonGroup,
			eUV,
			eVertexColor,
			eSmoothing,
			eVertexCrease,
			eEdgeCrease,
			eHole,
			eUserData,
			eVisibility,
			eTextureDiffuse
		};
		enum EMappingMode
		{
			eNone,
			eByControlPoint,
			eByPolygonVertex,
			eByPolygon,
			eByEdge,
			eAllSame
		};
		enum EReferenceMode
		{
			eDirect,
			eIndex,
			eIndexToDirect
		};

		virtual ~FbxLayerElement() = default;

		EMappingMode GetMappingMode() const { return MappingMode; }
		EReferenceMode GetReferenceMode() const { return ReferenceMode; }
		void SetMappingMode(EMappingMode Mode) { MappingMode = Mode; }
		void SetReferenceMode(EReferenceMode Mode) { ReferenceMode = Mode; }
		const char* GetName() const { return Name.Buffer(); }
		void SetName(const char* InName) { Name = FbxString(InName); }

	private:
		EMappingMode MappingMode = eNone;
		EReferenceMode ReferenceMode = eDirect;
		FbxString Name;
	};

	/** A layer element with a direct array of T and an index array into it. */
	template <typename T>
	class FbxLayerElementTemplate : public FbxLayerElement
	{
	public:
		FbxLayerElementArrayTemplate<T>& GetDirectArray() { return DirectArray; }
		const FbxLayerElementArrayTemplate<T>& GetDirectArray() const { return DirectArray; }
		FbxLayerElementArrayTemplate<int>& GetIndexArray() { return IndexArray; }
		const FbxLayerElementArrayTemplate<int>& GetIndexArray() const { return IndexArray; }

	private:
		FbxLayerElementArrayTemplate<T> DirectArray;
		FbxLayerElementArrayTemplate<int> IndexArray;
	};

	/** UV sets: FbxVector2 values. */
	class FbxLayerElementUV : public FbxLayerElementTemplate<FbxVector2>
	{
	};

	/** Material assignment: the index array holds material slots of the node; the direct array is unused. */
	class FbxLayerElementMaterial : public FbxLayerElementTemplate<FbxSurfaceMaterial*>
	{
	};

	using FbxGeometryElement = FbxLayerElement;
	using FbxGeometryElementUV = FbxLayerElementUV;
	using FbxGeometryElementMaterial = FbxLayerElementMaterial;
}
