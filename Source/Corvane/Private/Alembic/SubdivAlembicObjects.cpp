/*
 * Walks an Alembic archive for the cage reader. One helper collects polygon meshes in depth-first
 * order and counts the SubD objects it finds. Another composes a mesh's world matrix from its
 * transform ancestors. Others find the largest sample count along a mesh and its transforms, read
 * a mesh's material-tag string, and strip namespaces from names.
 */
#include "Alembic/SubdivAlembicObjects.h"

#include <algorithm>

namespace SubdivAlembic
{
	namespace
	{
		using namespace Alembic::AbcGeom;

		// The name of the arbitrary geometry parameter that ReadMaterialTag reads as a material
		// tag.
		const char* const MaterialTagName = "veltoMaterial";

		/** SampleIndex clamped to [0, NumSamples - 1]; 0 for an object without samples. */
		index_t ClampSampleIndex(const index_t SampleIndex, const std::size_t NumSamples)
		{
			// For example, index 10 with 4 samples gives 3, and index -2 gives 0.
			if (NumSamples == 0 || SampleIndex < 0)
			{
				return 0;
			}
			return std::min<index_t>(SampleIndex, index_t(NumSamples) - 1);
		}
	}

	// Only Top's descendants are tested, never Top itself, and a mesh's own children are visited
	// too. OutNumSubDs is added to, not reset, so the caller starts it.
	void CollectPolyMeshes(const IObject& Top, TArray<IPolyMesh>& OutMeshes, int32& OutNumSubDs)
	{
		// An explicit stack rather than recursion: exported hierarchies can nest deeper than the call stack allows.
		// Children go on in reverse so that they come off in index order, each one's subtree before its next sibling.
		TArray<IObject> Pending;
		const auto PushChildren = [&Pending](const IObject& Parent) {
			// Counts down from the child count and reads ChildIndex - 1, so the unsigned index
			// never wraps below zero.
			for (std::size_t ChildIndex = Parent.getNumChildren(); ChildIndex > 0; --ChildIndex)
			{
				Pending.Add(Parent.getChild(ChildIndex - 1));
			}
		};

		PushChildren(Top);
		while (Pending.Num() > 0)
		{
			const IObject Object = Pending.Pop();
			const ObjectHeader& Header = Object.getHeader();
			if (IPolyMesh::matches(Header))
			{
				OutMeshes.Emplace(Object, kWrapExisting);
			}
			else if (ISubD::matches(Header))
			{
				++OutNumSubDs;
			}
			PushChildren(Object);
		}
	}

	M44d AccumulateWorldMatrix(const IObject& Object, const index_t SampleIndex)
	{
		// Imath's default M44d is the identity, so a mesh with no transform ancestors stays in
		// place. The mesh's own header is never read; only its parents are.
		M44d World;
		for (IObject Ancestor = Object.getParent(); Ancestor.valid(); Ancestor = Ancestor.getParent())
		{
			if (!IXform::matches(Ancestor.getHeader()))
			{
				continue;
			}
			const IXform Xform(Ancestor, kWrapExisting);
			const IXformSchema& Schema = Xform.getSchema();
			// Each transform's index is clamped on its own, so a static transform with one sample
			// gives that sample at any SampleIndex.
			const XformSample Local = Schema.getValue(ISampleSelector(ClampSampleIndex(SampleIndex, Schema.getNumSamples())));
			// Imath uses row vectors, so with parent A and grandparent B this builds A * B, and a
			// point times it applies A first.
			World = World * Local.getMatrix();
			if (!Local.getInheritsXforms())
			{
				// A transform that does not inherit still counts itself, but the transforms above
				// it are ignored.
				break;
			}
		}
		return World;
	}

	// Unlike AccumulateWorldMatrix, this checks every transform ancestor, including those above
	// one that does not inherit. The time sampling always comes from whichever object won the
	// count.
	FSampleCount FindSampleCount(const IObject& Mesh, const FSampleCount& MeshSamples)
	{
		FSampleCount Result = MeshSamples;
		for (IObject Ancestor = Mesh.getParent(); Ancestor.valid(); Ancestor = Ancestor.getParent())
		{
			if (!IXform::matches(Ancestor.getHeader()))
			{
				continue;
			}
			const IXform Xform(Ancestor, kWrapExisting);
			const IXformSchema& Schema = Xform.getSchema();
			if (int64(Schema.getNumSamples()) > Result.NumSamples)
			{
				Result.NumSamples = int64(Schema.getNumSamples());
				Result.TimeSampling = Schema.getTimeSampling();
			}
		}
		return Result;
	}

	FSampleCount FindMeshSampleCount(const IPolyMesh& Mesh)
	{
		const IPolyMeshSchema& Schema = Mesh.getSchema();
		FSampleCount Positions;
		if (Schema.getPositionsProperty().valid())
		{
			Positions.NumSamples = int64(Schema.getPositionsProperty().getNumSamples());
			Positions.TimeSampling = Schema.getPositionsProperty().getTimeSampling();
		}
		else
		{
			// A mesh with no positions property falls back to the archive's time sampling 0.
			Positions.TimeSampling = Mesh.getArchive().getTimeSampling(0);
		}
		return FindSampleCount(Mesh, Positions);
	}

	void KeepMostSamples(FSampleCount& InOutChosen, const FSampleCount& Candidate)
	{
		// The comparison is strict, so when counts are equal the earlier chosen one is kept.
		if (Candidate.NumSamples > InOutChosen.NumSamples)
		{
			InOutChosen = Candidate;
		}
	}

	FString ReadMaterialTag(const IPolyMesh& Mesh)
	{
		const ICompoundProperty Params = Mesh.getSchema().getArbGeomParams();
		if (!Params.valid())
		{
			return FString();
		}
		const PropertyHeader* Header = Params.getPropertyHeader(MaterialTagName);
		if (!Header)
		{
			return FString();
		}
		// Interpretation metadata is not asked for: exporters differ on it, and the data type is what matters.
		if (!IStringArrayProperty::matches(*Header, kNoMatching))
		{
			UE_LOG(LogTemp, Verbose, TEXT("Zephrel: mesh '%hs' carries a 'veltoMaterial' property that is not a string array -- ignoring it and naming the slot after the mesh. Re-tag it from Maya."),
				Mesh.getName().c_str());
			// Returning empty makes the caller name the slot after the mesh.
			return FString();
		}
		const IStringArrayProperty Tag(Params, MaterialTagName);
		if (Tag.getNumSamples() == 0)
		{
			return FString();
		}
		const StringArraySamplePtr Sample = Tag.getValue(ISampleSelector(index_t(0)));
		if (!Sample || Sample->size() == 0)
		{
			return FString();
		}
		// Only the first string of sample 0 is used.
		return FromUTF8((*Sample)[0]);
	}

	FString StripNamespace(const FString& Name)
	{
		int32 LastColon = INDEX_NONE;
		// For example, "ns:sub:Name" becomes "Name", a name with no colon stays unchanged, and
		// "a:" becomes empty.
		return Name.FindLastChar(TEXT(':'), LastColon) ? Name.RightChop(LastColon + 1) : Name;
	}
}
