#pragma once

#include "CoreMinimal.h"
#include "MeshDescription.h"

namespace MeshAttribute
{
	namespace Vertex
	{
		extern MESHDESCRIPTION_API const FName Position;
	}
}

/** The attributes every mesh description has: vertex positions. Works on a description it does not own. */
class MESHDESCRIPTION_API FMeshAttributes
{
public:
	explicit FMeshAttributes(FMeshDescription& InMeshDescription)
		: MeshDescription(InMeshDescription)
	{
	}

	/** Registers the attributes; an existing one is replaced unless bKeepExistingAttribute. */
	virtual void Register(bool bKeepExistingAttribute = false);
	virtual ~FMeshAttributes() = default;

	TVertexAttributesRef<FVector3f> GetVertexPositions() const;

protected:
	FMeshDescription& MeshDescription;
};
