/*
 * Builds the metadata written alongside geometry schemas and params, and computes bounding boxes
 * for points. The scope codes written here are the ones GetGeometryScope parses. The "schema" and
 * "schemaObjTitle" keys are the ones MatchesSchema and ISchemaBase check.
 */
#include "Alembic/AbcGeom/OGeomParam.h"
#include "Alembic/AbcGeom/OSchemaObject.h"

#include <cfloat>
#include <string>

namespace Alembic::AbcGeom
{
	const char* GeometryScopeName(GeometryScope iScope)
	{
		// kUnknownScope, and any value outside the listed cases, give an empty string.
		switch (iScope)
		{
		case kConstantScope:
			return "con";
		case kUniformScope:
			return "uni";
		case kVaryingScope:
			return "var";
		case kVertexScope:
			return "vtx";
		case kFacevaryingScope:
			return "fvr";
		case kUnknownScope:
			break;
		}
		return "";
	}

	MetaData GeomParamMetaData(const MetaData& iMetaData, GeometryScope iScope, std::size_t iArrayExtent,
		const char* iInterpretation, PlainOldDataType iPod, std::uint8_t iPodExtent)
	{
		// Works on a copy of the input: the listed keys overwrite any same-named entries, and all
		// other keys are kept.
		MetaData Result = iMetaData;
		Result.set("arrayExtent", std::to_string(iArrayExtent));
		Result.set("geoScope", GeometryScopeName(iScope));
		Result.set("interpretation", iInterpretation);
		Result.set("isGeomParam", "true");
		Result.set("podExtent", std::to_string(iPodExtent));
		Result.set("podName", PODName(iPod));
		return Result;
	}

	MetaData SchemaObjectMetaData(const MetaData& iMetaData, const char* iSchemaTitle, const char* iSchemaBaseType,
		const char* iDefaultName)
	{
		MetaData Result = iMetaData;
		Result.set("schema", iSchemaTitle);
		// Written as "<title>:<default name>", the form MatchesSchema compares.
		Result.set("schemaObjTitle", std::string(iSchemaTitle) + ":" + iDefaultName);
		// The base type key is written only when the base type string is non-empty.
		if (iSchemaBaseType[0] != '\0')
		{
			Result.set("schemaBaseType", iSchemaBaseType);
		}
		return Result;
	}

	MetaData SchemaCompoundMetaData(const char* iSchemaTitle, const char* iSchemaBaseType)
	{
		MetaData Result;
		Result.set("schema", iSchemaTitle);
		if (iSchemaBaseType[0] != '\0')
		{
			Result.set("schemaBaseType", iSchemaBaseType);
		}
		return Result;
	}

	Box3d ComputeBounds(const V3f* iPoints, std::size_t iNumPoints)
	{
		// Imath's empty box: min at +max, max at -max, the form readers recognise as empty.
		Box3d Bounds;
		Bounds.min = V3d(DBL_MAX, DBL_MAX, DBL_MAX);
		Bounds.max = V3d(-DBL_MAX, -DBL_MAX, -DBL_MAX);
		// With zero points the loop never runs and the box stays empty.
		for (std::size_t i = 0; i < iNumPoints; ++i)
		{
			Bounds.extendBy(V3d(iPoints[i].x, iPoints[i].y, iPoints[i].z));
		}
		return Bounds;
	}
} // namespace Alembic::AbcGeom
