/*
 * Manages a skeletal mesh's render data: ownership through a unique pointer, starting and
 * releasing each LOD's position buffer on the render thread, bounds from LOD 0, and serialization
 * through the shared stored-LOD format. bRenderResourcesInitialized pairs InitResources with
 * ReleaseResources, so each buffer is started and released only once per initialization. Replacing
 * or destroying the data first releases the buffers and flushes render commands, so the render
 * thread is done with the old buffers before they are freed. Loading rebuilds the render data from
 * the stored arrays and replaces the current data even when nothing was loaded.
 */
#include "Engine/SkeletalMesh.h"

#include "Engine/AssetUserData.h"
#include "Rendering/MeshRenderDataSerialization.h"
#include "RenderingThread.h"

void USkeletalMesh::SetResourceForRendering(TUniquePtr<FSkeletalMeshRenderData>&& InRenderData)
{
	if (bRenderResourcesInitialized)
	{
		ReleaseResources();
		// The flush waits for the queued releases, because the move below frees the old render
		// data.
		FlushRenderingCommands();
	}
	// The new data's buffers are not started here; InitResources must be called for them.
	SkeletalMeshRenderData = MoveTemp(InRenderData);
}

void USkeletalMesh::AllocateResourceForRendering()
{
	SetResourceForRendering(MakeUnique<FSkeletalMeshRenderData>());
}

void USkeletalMesh::InitResources()
{
	check(IsInGameThread());
	if (bRenderResourcesInitialized || !SkeletalMeshRenderData)
	{
		return;
	}
	// The flag is set before queueing, so a second call does nothing until ReleaseResources clears
	// it.
	bRenderResourcesInitialized = true;
	for (FSkeletalMeshLODRenderData& LOD : SkeletalMeshRenderData->LODRenderData)
	{
		BeginInitResource(&LOD.StaticVertexBuffers.PositionVertexBuffer);
	}
}

void USkeletalMesh::ReleaseResources()
{
	check(IsInGameThread());
	if (!bRenderResourcesInitialized)
	{
		return;
	}
	bRenderResourcesInitialized = false;
	for (FSkeletalMeshLODRenderData& LOD : SkeletalMeshRenderData->LODRenderData)
	{
		BeginReleaseResource(&LOD.StaticVertexBuffers.PositionVertexBuffer);
	}
}

FBoxSphereBounds USkeletalMesh::GetBounds() const
{
	if (!SkeletalMeshRenderData || SkeletalMeshRenderData->LODRenderData.IsEmpty())
	{
		// Without data, or with no LODs, the bounds are zero-sized at the origin.
		return FBoxSphereBounds(FVector::ZeroVector, FVector::ZeroVector, 0.0);
	}
	const FPositionVertexBuffer& Positions = SkeletalMeshRenderData->LODRenderData[0].StaticVertexBuffers.PositionVertexBuffer;
	FBox Box(ForceInit);
	for (uint32 Vertex = 0; Vertex < Positions.GetNumVertices(); ++Vertex)
	{
		// The box grows to hold every vertex of LOD 0; other LODs are not read.
		Box += FVector(Positions.VertexPosition(Vertex));
	}
	return FBoxSphereBounds(Box);
}

void USkeletalMesh::BeginDestroy()
{
	ReleaseResources();
	Super::BeginDestroy();
}

void USkeletalMesh::FinishDestroy()
{
	// The render data goes with the object: the release queued in BeginDestroy must have run.
	FlushRenderingCommands();
	Super::FinishDestroy();
}

void USkeletalMesh::Serialize(FStructuredArchive::FRecord Record)
{
	// The structured form forwards to the plain archive overload.
	Serialize(Record.GetUnderlyingArchive());
}

void USkeletalMesh::Serialize(FArchive& Ar)
{
	Ar.UsingCustomVersion(FEngineMeshCustomVersion::Key);
	Super::Serialize(Ar);
	// Only a real load or save continues. Packages older than RenderDataAfterProperties have
	// nothing after the properties, so they leave the current render data as it is.
	if (!(Ar.IsLoading() || Ar.IsSaving()) || Ar.IsError()
		|| (Ar.IsLoading() && Ar.CustomVer(FEngineMeshCustomVersion::Key) < FEngineMeshCustomVersion::RenderDataAfterProperties))
	{
		return;
	}
	TArray<FStoredMeshLOD> Stored;
	bool bHasRenderData = SkeletalMeshRenderData.IsValid();
	// The flag is written on save and read on load, so the loaded value decides whether LODs
	// follow.
	Ar << bHasRenderData;
	if (Ar.IsSaving() && bHasRenderData)
	{
		for (const FSkeletalMeshLODRenderData& LOD : SkeletalMeshRenderData->LODRenderData)
		{
			FStoredMeshLOD& Entry = Stored.AddDefaulted_GetRef();
			for (uint32 Vertex = 0; Vertex < LOD.GetNumVertices(); ++Vertex)
			{
				Entry.Positions.Add(LOD.StaticVertexBuffers.PositionVertexBuffer.VertexPosition(Vertex));
			}
			if (LOD.MultiSizeIndexContainer.IsIndexBufferValid())
			{
				LOD.MultiSizeIndexContainer.GetIndexBuffer()->GetCopy(Entry.Indices);
			}
			for (const FSkelMeshRenderSection& Section : LOD.RenderSections)
			{
				// The stored maximum vertex is base plus count. For example, base 100 with 50
				// vertices stores 100 and 150, and loading subtracts them to get 50 back.
				Entry.Sections.Add({Section.MaterialIndex, Section.BaseIndex, Section.NumTriangles, Section.BaseVertexIndex,
					Section.BaseVertexIndex + Section.NumVertices});
			}
		}
	}
	if (bHasRenderData)
	{
		SerializeStoredMeshLODs(Ar, Stored);
	}
	if (!Ar.IsLoading())
	{
		return;
	}
	TUniquePtr<FSkeletalMeshRenderData> Loaded;
	if (bHasRenderData && !Ar.IsError())
	{
		Loaded = MakeUnique<FSkeletalMeshRenderData>();
		for (const FStoredMeshLOD& Entry : Stored)
		{
			FSkeletalMeshLODRenderData& LOD = Loaded->LODRenderData.AddDefaulted_GetRef();
			LOD.StaticVertexBuffers.PositionVertexBuffer.Init(Entry.Positions);
			// Indices that fit 16 bits are kept in 16, as the engine stores small meshes.
			const bool bFits16 = Entry.Positions.Num() <= 0x10000;
			LOD.MultiSizeIndexContainer.RebuildIndexBuffer(bFits16 ? sizeof(uint16) : sizeof(uint32), Entry.Indices);
			for (const FStoredMeshLOD::FSection& Section : Entry.Sections)
			{
				FSkelMeshRenderSection& RenderSection = LOD.RenderSections.AddDefaulted_GetRef();
				RenderSection.MaterialIndex = static_cast<uint16>(Section.MaterialIndex);
				RenderSection.BaseIndex = Section.FirstIndex;
				RenderSection.NumTriangles = Section.NumTriangles;
				RenderSection.BaseVertexIndex = Section.MinVertexIndex;
				RenderSection.NumVertices = Section.MaxVertexIndex - Section.MinVertexIndex;
			}
		}
	}
	// On error, or when no data was stored, Loaded is null, so the mesh ends with no render data.
	SetResourceForRendering(MoveTemp(Loaded));
}
