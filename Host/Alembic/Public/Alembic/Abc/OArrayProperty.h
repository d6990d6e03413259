/*
 * Write handles for array properties, each sample a run of elements. OArrayProperty wraps a shared
 * back-end writer and is created inside a parent compound with a data type, metadata and a
 * time-sampling index. OTypedArrayProperty fixes the data type from TRAITS and adds the traits'
 * interpretation to the metadata, so typed readers with strict matching can recognize the
 * property. Its set overloads turn typed samples or vectors into the ArraySample the base set
 * takes. The macro at the end names one writer alias per traits struct.
 */
#pragma once

#include "Alembic/Abc/IArrayProperty.h"
#include "Alembic/Abc/OCompoundProperty.h"
#include "Alembic/Abc/OScalarProperty.h"

namespace Alembic::Abc
{
	class ALEMBIC_API OArrayProperty
	{
	public:
		OArrayProperty() = default;
		explicit OArrayProperty(const AbcA::ArrayPropertyWriterPtr& iPtr)
			: m_property(iPtr) {}
		// iTimeSamplingIndex selects an entry in the archive's time-sampling table. The default 0
		// is the sampling every archive starts with.
		OArrayProperty(const OCompoundProperty& iParent, const std::string& iName, const AbcA::DataType& iDataType,
			const MetaData& iMetaData = MetaData(), std::uint32_t iTimeSamplingIndex = 0);

		bool valid() const { return m_property != nullptr; }
		explicit operator bool() const { return valid(); }
		void reset() { m_property.reset(); }

		const PropertyHeader& getHeader() const;
		std::size_t getNumSamples() const;
		// The sample's data type must be the property's.
		void set(const AbcA::ArraySample& iSample);
		void setFromPrevious();

		AbcA::ArrayPropertyWriterPtr getPtr() const { return m_property; }

	protected:
		void require() const;

		// Copies of the handle share this writer, so samples set through any copy go to the same
		// property.
		AbcA::ArrayPropertyWriterPtr m_property;
	};

	template <class TRAITS>
	class OTypedArrayProperty : public OArrayProperty
	{
	public:
		using value_type = typename TRAITS::value_type;
		using traits_type = TRAITS;
		using sample_type = TypedArraySample<TRAITS>;

		OTypedArrayProperty() = default;
		// Delegates with empty metadata, so the interpretation is still added by the other
		// constructor.
		OTypedArrayProperty(const OCompoundProperty& iParent, const std::string& iName, std::uint32_t iTimeSamplingIndex = 0)
			: OTypedArrayProperty(iParent, iName, MetaData(), iTimeSamplingIndex)
		{
		}
		// The data type always comes from TRAITS rather than the caller. WithInterpretation merges
		// the traits' string into the caller's metadata, so an N3f array carries "normal".
		OTypedArrayProperty(const OCompoundProperty& iParent, const std::string& iName, const MetaData& iMetaData,
			std::uint32_t iTimeSamplingIndex = 0)
			: OArrayProperty(iParent, iName, TRAITS::dataType(), WithInterpretation(iMetaData, TRAITS::interpretation()),
				iTimeSamplingIndex)
		{
		}

		// The typed sample is converted to the base ArraySample, whose data type must equal the
		// property's.
		void set(const sample_type& iSample) { OArrayProperty::set(iSample); }
		// Builds the sample over the vector's own storage and size, so 10 V3f values give a sample
		// of 10 elements of float32 x 3.
		void set(const std::vector<value_type>& iValues) { set(sample_type(iValues.data(), iValues.size())); }
	};

// Expands to O<NAME>ArrayProperty, for example OP3fArrayProperty for P3fTPTraits. The macro is
// undefined after the list so the name stays inside this header.
#define ALEMBIC_ABC_OARRAY_TYPE(NAME, TRAITS) using O##NAME##ArrayProperty = OTypedArrayProperty<TRAITS>

	ALEMBIC_ABC_OARRAY_TYPE(Bool, BooleanTPTraits);
	ALEMBIC_ABC_OARRAY_TYPE(Uchar, Uint8TPTraits);
	ALEMBIC_ABC_OARRAY_TYPE(Char, Int8TPTraits);
	ALEMBIC_ABC_OARRAY_TYPE(UInt16, Uint16TPTraits);
	ALEMBIC_ABC_OARRAY_TYPE(Int16, Int16TPTraits);
	ALEMBIC_ABC_OARRAY_TYPE(UInt32, Uint32TPTraits);
	ALEMBIC_ABC_OARRAY_TYPE(Int32, Int32TPTraits);
	ALEMBIC_ABC_OARRAY_TYPE(UInt64, Uint64TPTraits);
	ALEMBIC_ABC_OARRAY_TYPE(Int64, Int64TPTraits);
	ALEMBIC_ABC_OARRAY_TYPE(Float, Float32TPTraits);
	ALEMBIC_ABC_OARRAY_TYPE(Double, Float64TPTraits);
	ALEMBIC_ABC_OARRAY_TYPE(String, StringTPTraits);
	ALEMBIC_ABC_OARRAY_TYPE(Wstring, WstringTPTraits);
	ALEMBIC_ABC_OARRAY_TYPE(V2f, V2fTPTraits);
	ALEMBIC_ABC_OARRAY_TYPE(V3f, V3fTPTraits);
	ALEMBIC_ABC_OARRAY_TYPE(P3f, P3fTPTraits);
	ALEMBIC_ABC_OARRAY_TYPE(N3f, N3fTPTraits);
	ALEMBIC_ABC_OARRAY_TYPE(C3f, C3fTPTraits);
	ALEMBIC_ABC_OARRAY_TYPE(C4f, C4fTPTraits);

#undef ALEMBIC_ABC_OARRAY_TYPE
} // namespace Alembic::Abc
