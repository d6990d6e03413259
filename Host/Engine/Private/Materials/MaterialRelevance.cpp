/*
 * Merges a material's relevance flags into a primitive's view relevance by OR-ing them into its
 * FMaterialRelevance base in place.
 */
#include "Materials/MaterialRelevance.h"

#include "PrimitiveViewRelevance.h"

void FMaterialRelevance::SetPrimitiveViewRelevance(FPrimitiveViewRelevance& OutViewRelevance) const
{
	static_cast<FMaterialRelevance&>(OutViewRelevance) |= *this;
}
