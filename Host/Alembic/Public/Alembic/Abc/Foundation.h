/*
 * Brings the names the Abc layer uses into Alembic::Abc: the AbcCoreAbstract types, all of
 * Alembic::Util, and the Imath vector, matrix, box, colour and quaternion types. The N and P names
 * are aliases of the same Imath vectors, so N3f, P3f and V3f are one type and overloads cannot
 * tell them apart.
 */
#pragma once

#include "Alembic/AbcCoreAbstract/All.h"

#include <Imath/ImathBox.h>
#include <Imath/ImathColor.h>
#include <Imath/ImathMatrix.h>
#include <Imath/ImathQuat.h>
#include <Imath/ImathVec.h>

namespace Alembic::Abc
{
	namespace AbcA = ::Alembic::AbcCoreAbstract;
	using namespace ::Alembic::Util;
	using AbcA::chrono_t;
	using AbcA::index_t;
	using AbcA::MetaData;
	using AbcA::ObjectHeader;
	using AbcA::PropertyHeader;
	using AbcA::PropertyType;
	using AbcA::TimeSampling;
	using AbcA::TimeSamplingPtr;
	using AbcA::TimeSamplingType;
	using AbcA::kArrayProperty;
	using AbcA::kCompoundProperty;
	using AbcA::kScalarProperty;

	using Imath::Box2d;
	using Imath::Box3d;
	using Imath::Box3f;
	using Imath::C3f;
	using Imath::C4f;
	using Imath::M33d;
	using Imath::M33f;
	using Imath::M44d;
	using Imath::M44f;
	using Imath::Quatd;
	using Imath::Quatf;
	using Imath::V2d;
	using Imath::V2f;
	using Imath::V2i;
	using Imath::V3d;
	using Imath::V3f;
	using Imath::V3i;
	using N2f = Imath::V2f;
	using N3f = Imath::V3f;
	using N3d = Imath::V3d;
	using P3f = Imath::V3f;
	using P3d = Imath::V3d;

	enum WrapExistingFlag
	{
		kWrapExisting
	};

	// In ITypedArrayProperty::matches only kStrictMatching compares the interpretation metadata;
	// kNoMatching and kSchemaTitleMatching both skip that check.
	enum SchemaInterpMatching
	{
		kStrictMatching,
		kNoMatching,
		kSchemaTitleMatching
	};
} // namespace Alembic::Abc
