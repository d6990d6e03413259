#pragma once

#include "Alembic/Abc/All.h"
#include "Alembic/AbcGeom/Foundation.h"
#include "Alembic/AbcGeom/IFaceSet.h"
#include "Alembic/AbcGeom/IGeomParam.h"
#include "Alembic/AbcGeom/IPolyMesh.h"
#include "Alembic/AbcGeom/IXform.h"
#include "Alembic/AbcGeom/OFaceSet.h"
#include "Alembic/AbcGeom/OGeomParam.h"
#include "Alembic/AbcGeom/OPolyMesh.h"
#include "Alembic/AbcGeom/OSchemaObject.h"
#include "Alembic/AbcGeom/OXform.h"
