#pragma once

// The FBX SDK's interface as far as Corvane uses it, over Corvane's own FBX parser.
#include <fbxsdk/fbxsdk_def.h>

#include <fbxsdk/core/base/fbxstatus.h>
#include <fbxsdk/core/base/fbxstring.h>
#include <fbxsdk/core/base/fbxtime.h>
#include <fbxsdk/core/fbxmanager.h>
#include <fbxsdk/core/fbxobject.h>
#include <fbxsdk/core/math/fbxaffinematrix.h>
#include <fbxsdk/core/math/fbxvector2.h>
#include <fbxsdk/core/math/fbxvector4.h>
#include <fbxsdk/fileio/fbximporter.h>
#include <fbxsdk/fileio/fbxiosettings.h>
#include <fbxsdk/scene/fbxaxissystem.h>
#include <fbxsdk/scene/fbxglobalsettings.h>
#include <fbxsdk/scene/fbxscene.h>
#include <fbxsdk/scene/fbxsystemunit.h>
#include <fbxsdk/scene/geometry/fbxgeometrybase.h>
#include <fbxsdk/scene/geometry/fbxlayer.h>
#include <fbxsdk/scene/geometry/fbxmesh.h>
#include <fbxsdk/scene/geometry/fbxnode.h>
#include <fbxsdk/scene/geometry/fbxnodeattribute.h>
#include <fbxsdk/scene/shading/fbxsurfacematerial.h>

using namespace fbxsdk;
