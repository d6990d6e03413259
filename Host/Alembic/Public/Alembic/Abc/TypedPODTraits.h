/*
 * Binds each C++ value type to the stored form used by typed properties: a POD kind, a count of
 * PODs per element, and an interpretation string. dataType() builds the DataType that typed
 * readers compare and typed writers declare. interpretation() goes into metadata, where it is the
 * only thing separating traits that share a DataType.
 */
#pragma once

#include "Alembic/Abc/Foundation.h"

namespace Alembic::Abc
{
// One traits struct per typed property: value type, POD, extent and interpretation.
#define ALEMBIC_ABC_DECLARE_TRAITS(TRAITS, VALUE, POD, EXTENT, INTERP) \
	struct TRAITS \
	{ \
		using value_type = VALUE; \
		static constexpr PlainOldDataType pod_enum = POD; \
		static constexpr std::uint8_t extent = EXTENT; \
		static const char* interpretation() { return INTERP; } \
		static AbcA::DataType dataType() { return AbcA::DataType(POD, EXTENT); } \
	}

	// Plain numeric and string traits have extent 1 and an empty interpretation, so their DataType
	// alone tells them apart.
	ALEMBIC_ABC_DECLARE_TRAITS(BooleanTPTraits, bool, kBooleanPOD, 1, "");
	ALEMBIC_ABC_DECLARE_TRAITS(Uint8TPTraits, std::uint8_t, kUint8POD, 1, "");
	ALEMBIC_ABC_DECLARE_TRAITS(Int8TPTraits, std::int8_t, kInt8POD, 1, "");
	ALEMBIC_ABC_DECLARE_TRAITS(Uint16TPTraits, std::uint16_t, kUint16POD, 1, "");
	ALEMBIC_ABC_DECLARE_TRAITS(Int16TPTraits, std::int16_t, kInt16POD, 1, "");
	ALEMBIC_ABC_DECLARE_TRAITS(Uint32TPTraits, std::uint32_t, kUint32POD, 1, "");
	ALEMBIC_ABC_DECLARE_TRAITS(Int32TPTraits, std::int32_t, kInt32POD, 1, "");
	ALEMBIC_ABC_DECLARE_TRAITS(Uint64TPTraits, std::uint64_t, kUint64POD, 1, "");
	ALEMBIC_ABC_DECLARE_TRAITS(Int64TPTraits, std::int64_t, kInt64POD, 1, "");
	ALEMBIC_ABC_DECLARE_TRAITS(Float16TPTraits, half, kFloat16POD, 1, "");
	ALEMBIC_ABC_DECLARE_TRAITS(Float32TPTraits, float, kFloat32POD, 1, "");
	ALEMBIC_ABC_DECLARE_TRAITS(Float64TPTraits, double, kFloat64POD, 1, "");
	ALEMBIC_ABC_DECLARE_TRAITS(StringTPTraits, std::string, kStringPOD, 1, "");
	ALEMBIC_ABC_DECLARE_TRAITS(WstringTPTraits, std::wstring, kWstringPOD, 1, "");
	// V2f, V2d and N2f differ from their 3-wide forms only by extent. V2f and N2f share float32 x
	// 2 and differ only in interpretation.
	ALEMBIC_ABC_DECLARE_TRAITS(V2fTPTraits, V2f, kFloat32POD, 2, "vector");
	ALEMBIC_ABC_DECLARE_TRAITS(V2dTPTraits, V2d, kFloat64POD, 2, "vector");
	// V3f, P3f and N3f all store float32 x 3. Only "vector", "point" or "normal" tells them apart,
	// and that is what strict matching compares.
	ALEMBIC_ABC_DECLARE_TRAITS(V3fTPTraits, V3f, kFloat32POD, 3, "vector");
	ALEMBIC_ABC_DECLARE_TRAITS(V3dTPTraits, V3d, kFloat64POD, 3, "vector");
	ALEMBIC_ABC_DECLARE_TRAITS(P3fTPTraits, V3f, kFloat32POD, 3, "point");
	ALEMBIC_ABC_DECLARE_TRAITS(P3dTPTraits, V3d, kFloat64POD, 3, "point");
	ALEMBIC_ABC_DECLARE_TRAITS(N2fTPTraits, V2f, kFloat32POD, 2, "normal");
	ALEMBIC_ABC_DECLARE_TRAITS(N3fTPTraits, V3f, kFloat32POD, 3, "normal");
	ALEMBIC_ABC_DECLARE_TRAITS(C3fTPTraits, C3f, kFloat32POD, 3, "rgb");
	ALEMBIC_ABC_DECLARE_TRAITS(C4fTPTraits, C4f, kFloat32POD, 4, "rgba");
	// Box3d counts as six float64 PODs per element, so its DataType has extent 6.
	ALEMBIC_ABC_DECLARE_TRAITS(Box3dTPTraits, Box3d, kFloat64POD, 6, "box");
	// Matrices use extent 16, which fits the uint8_t extent field.
	ALEMBIC_ABC_DECLARE_TRAITS(M44fTPTraits, M44f, kFloat32POD, 16, "matrix");
	ALEMBIC_ABC_DECLARE_TRAITS(M44dTPTraits, M44d, kFloat64POD, 16, "matrix");
	// Quatf has the same DataType as C4f, float32 x 4, and is told apart only by "quat" versus
	// "rgba".
	ALEMBIC_ABC_DECLARE_TRAITS(QuatfTPTraits, Quatf, kFloat32POD, 4, "quat");

#undef ALEMBIC_ABC_DECLARE_TRAITS
} // namespace Alembic::Abc
