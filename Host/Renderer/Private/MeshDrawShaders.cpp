/*
 * Registers the mesh vertex and pixel shaders from one shared source file.
 */
#include "MeshDrawShaders.h"

IMPLEMENT_GLOBAL_SHADER(FMeshDrawVS, "/Engine/Private/MeshDraw.usf", "MainVS", SF_Vertex);
IMPLEMENT_GLOBAL_SHADER(FMeshDrawPS, "/Engine/Private/MeshDraw.usf", "MainPS", SF_Pixel);
