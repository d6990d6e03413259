#pragma once

#include "SubdivCage.h"

/**
 * The demo's cage, made in code: a closed cube of quads with a UV seam on every edge (material
 * "Body") and an open crown of a pentagon ringed by triangles (material "Crown").
 */
FSubdivCage MakeDemoCage();
