/*
 * Write handles for scalar properties. OScalarProperty wraps a shared back-end writer created in a
 * parent compound with a data type, metadata and time-sampling index, and set takes the raw
 * address of one sample. OTypedScalarProperty takes its data type from TRAITS and passes its
 * metadata through WithInterpretation, so the written header carries the interpretation that typed
 * readers check under strict matching. Typed set hands the value's address to the raw set. The
 * macro list binds the traits to writer names.
 */
#pragma once

#include "Alembic/Abc/OCompoundProperty.h"
#include "Alembic/Abc/TypedPODTraits.h"

namespace Alembic::Abc
{
	class ALEMBIC_API OScalarProperty
	{
	public:
		OScalarProperty() = default;
		explicit OScalarProperty(const AbcA::ScalarPropertyWriterPtr& iPtr)
			: m_property(iPtr) {}
		// iTimeSamplingIndex refers to the archive's time-sampling table. The default 0 is the
		// sampling every archive has.
		OScalarProperty(const OCompoundProperty& iParent, const std::string& iName, const AbcA::DataType& iDataType,
			const MetaData& iMetaData = MetaData(), std::uint32_t iTimeSamplingIndex = 0);

		bool valid() const { return m_property != nullptr; }
		explicit operator bool() const { return valid(); }
		void reset() { m_property.reset(); }

		const PropertyHeader& getHeader() const;
		std::size_t getNumSamples() const;
		// iSample: extent values of the property's POD (strings as std::string objects).
		void set(const void* iSample);
		void setFromPrevious();

		AbcA::ScalarPropertyWriterPtr getPtr() const { return m_property; }

	protected:
		void require() const;

		// Shared by every copy of the handle, so all copies write to the same property.
		AbcA::ScalarPropertyWriterPtr m_property;
	};

	// Metadata of a typed property: the caller's, plus the traits' interpretation.
	ALEMBIC_API MetaData WithInterpretation(const MetaData& iMetaData, const char* iInterpretation);

	// TRAITS provides value_type, dataType() and interpretation(). The subclass adds no state, so
	// it can be stored or passed as an OScalarProperty.
	template <class TRAITS>
	class OTypedScalarProperty : public OScalarProperty
	{
	public:
		using value_type = typename TRAITS::value_type;
		using traits_type = TRAITS;

		OTypedScalarProperty() = default;
		// Forwards empty metadata, so the traits' interpretation is still recorded.
		OTypedScalarProperty(const OCompoundProperty& iParent, const std::string& iName, std::uint32_t iTimeSamplingIndex = 0)
			: OTypedScalarProperty(iParent, iName, MetaData(), iTimeSamplingIndex)
		{
		}
		// Callers cannot choose the data type here. It is always TRAITS::dataType(), for example
		// float64 x 16 for M44d.
		OTypedScalarProperty(const OCompoundProperty& iParent, const std::string& iName, const MetaData& iMetaData,
			std::uint32_t iTimeSamplingIndex = 0)
			: OScalarProperty(iParent, iName, TRAITS::dataType(), WithInterpretation(iMetaData, TRAITS::interpretation()),
				iTimeSamplingIndex)
		{
		}

		// The value's address is the raw sample, so value_type must be extent PODs in a row.
		// Box3d, for example, is read as six doubles.
		void set(const value_type& iValue) { OScalarProperty::set(&iValue); }
	};

// Expands to O<NAME>Property, for example OBox3dProperty. It is undefined after the list so the
// macro does not escape the header.
#define ALEMBIC_ABC_OSCALAR_TYPE(NAME, TRAITS) using O##NAME##Property = OTypedScalarProperty<TRAITS>

	ALEMBIC_ABC_OSCALAR_TYPE(Bool, BooleanTPTraits);
	ALEMBIC_ABC_OSCALAR_TYPE(Uchar, Uint8TPTraits);
	ALEMBIC_ABC_OSCALAR_TYPE(Char, Int8TPTraits);
	ALEMBIC_ABC_OSCALAR_TYPE(UInt16, Uint16TPTraits);
	ALEMBIC_ABC_OSCALAR_TYPE(Int16, Int16TPTraits);
	ALEMBIC_ABC_OSCALAR_TYPE(UInt32, Uint32TPTraits);
	ALEMBIC_ABC_OSCALAR_TYPE(Int32, Int32TPTraits);
	ALEMBIC_ABC_OSCALAR_TYPE(UInt64, Uint64TPTraits);
	ALEMBIC_ABC_OSCALAR_TYPE(Int64, Int64TPTraits);
	ALEMBIC_ABC_OSCALAR_TYPE(Half, Float16TPTraits);
	ALEMBIC_ABC_OSCALAR_TYPE(Float, Float32TPTraits);
	ALEMBIC_ABC_OSCALAR_TYPE(Double, Float64TPTraits);
	ALEMBIC_ABC_OSCALAR_TYPE(String, StringTPTraits);
	ALEMBIC_ABC_OSCALAR_TYPE(Wstring, WstringTPTraits);
	ALEMBIC_ABC_OSCALAR_TYPE(V2f, V2fTPTraits);
	ALEMBIC_ABC_OSCALAR_TYPE(V3f, V3fTPTraits);
	ALEMBIC_ABC_OSCALAR_TYPE(V3d, V3dTPTraits);
	ALEMBIC_ABC_OSCALAR_TYPE(P3f, P3fTPTraits);
	ALEMBIC_ABC_OSCALAR_TYPE(Box3d, Box3dTPTraits);
	ALEMBIC_ABC_OSCALAR_TYPE(M44d, M44dTPTraits);

#undef ALEMBIC_ABC_OSCALAR_TYPE
} // namespace Alembic::Abc
