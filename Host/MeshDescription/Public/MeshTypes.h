/*
 * Gives each mesh element kind its own identifier type around an int32 index, so a vertex
 * identifier cannot be passed where a polygon one is expected. The tag structs are only declared
 * and serve to tell the kinds apart.
 */
#pragma once

#include "CoreMinimal.h"

/** The identifier of one element of a mesh description: its index among the elements of its kind. */
template <typename ElementTag>
struct TMeshElementID
{
	TMeshElementID() = default;
	explicit TMeshElementID(int32 InValue)
		: Value(InValue)
	{
	}

	int32 GetValue() const { return Value; }
	bool operator==(const TMeshElementID& Other) const = default;

	friend uint32 GetTypeHash(const TMeshElementID& ID) { return static_cast<uint32>(ID.Value); }

	static const TMeshElementID Invalid;

private:
	/* The default is INDEX_NONE, so a default-built identifier fails the description's range
	   checks. */
	int32 Value = INDEX_NONE;
};

template <typename ElementTag>
const TMeshElementID<ElementTag> TMeshElementID<ElementTag>::Invalid = TMeshElementID<ElementTag>(INDEX_NONE);

struct FVertexElementTag;
struct FVertexInstanceElementTag;
struct FPolygonElementTag;
struct FPolygonGroupElementTag;

using FVertexID = TMeshElementID<FVertexElementTag>;
using FVertexInstanceID = TMeshElementID<FVertexInstanceElementTag>;
using FPolygonID = TMeshElementID<FPolygonElementTag>;
using FPolygonGroupID = TMeshElementID<FPolygonGroupElementTag>;
