/*
 * Read handles for scalar properties, one sample value per time. IScalarProperty wraps a shared
 * back-end reader and exposes its header and raw sample reads. ITypedScalarProperty finds the
 * property by name through the base constructor, then checks the header's kind and data type
 * against TRAITS. Typed get hands the address of a value_type to the untyped get, which fills it
 * with extent PODs. The aliases at the end bind the traits from TypedPODTraits.h to reader names.
 */
#pragma once

#include "Alembic/Abc/ICompoundProperty.h"
#include "Alembic/Abc/TypedPODTraits.h"

namespace Alembic::Abc
{
	class ALEMBIC_API IScalarProperty
	{
	public:
		IScalarProperty() = default;
		explicit IScalarProperty(const AbcA::ScalarPropertyReaderPtr& iPtr)
			: m_property(iPtr) {}
		// Throws when the parent has no scalar property of that name.
		IScalarProperty(const ICompoundProperty& iParent, const std::string& iName);

		bool valid() const { return m_property != nullptr; }
		explicit operator bool() const { return valid(); }
		void reset() { m_property.reset(); }

		const PropertyHeader& getHeader() const;
		// These accessors go through getHeader, so on an invalid handle they behave as getHeader
		// does.
		const std::string& getName() const { return getHeader().getName(); }
		const MetaData& getMetaData() const { return getHeader().getMetaData(); }
		const AbcA::DataType& getDataType() const { return getHeader().getDataType(); }
		TimeSamplingPtr getTimeSampling() const { return getHeader().getTimeSampling(); }
		std::size_t getNumSamples() const;
		bool isConstant() const;
		// Writes extent PODs (strings: std::string objects) into oSample.
		void get(void* oSample, const ISampleSelector& iSS = ISampleSelector()) const;

		AbcA::ScalarPropertyReaderPtr getPtr() const { return m_property; }

	protected:
		void require() const;

		// Copying a handle copies this shared pointer, so every copy reads the same back-end
		// property.
		AbcA::ScalarPropertyReaderPtr m_property;
	};

	// TRAITS supplies value_type, dataType() and interpretation(), as the TypedPODTraits structs
	// do. The class adds no data members, so converting it to IScalarProperty loses nothing.
	template <class TRAITS>
	class ITypedScalarProperty : public IScalarProperty
	{
	public:
		using value_type = typename TRAITS::value_type;
		using traits_type = TRAITS;

		ITypedScalarProperty() = default;
		ITypedScalarProperty(const ICompoundProperty& iParent, const std::string& iName)
			: IScalarProperty(iParent, iName)
		{
			// kNoMatching is not kStrictMatching, so only kind and data type are checked. A
			// float32 x 3 property written as "vector" can therefore be opened as a P3f reader.
			if (!matches(getHeader(), kNoMatching))
			{
				ABC_THROW("Scalar property \"" << iName << "\" has the wrong type for " << TRAITS::dataType().getPod()
											   << " x " << int(TRAITS::extent));
			}
		}

		static bool matches(const PropertyHeader& iHeader, SchemaInterpMatching iMatching = kStrictMatching)
		{
			// Strict matching also compares the metadata "interpretation" entry with the traits'
			// string, so a float32 x 3 property tagged "point" matches P3f but not V3f or N3f.
			return iHeader.isScalar() && iHeader.getDataType() == TRAITS::dataType()
				&& (iMatching != kStrictMatching || iHeader.getMetaData().get("interpretation") == TRAITS::interpretation());
		}

		// The value's address is passed on as raw memory, so value_type must hold extent PODs of
		// the traits' type in a row. For example, V3f holds three floats.
		void get(value_type& oValue, const ISampleSelector& iSS = ISampleSelector()) const
		{
			IScalarProperty::get(&oValue, iSS);
		}
		value_type getValue(const ISampleSelector& iSS = ISampleSelector()) const
		{
			// Value-initialized before get fills it, so numbers start at zero and strings start
			// empty.
			value_type Value{};
			get(Value, iSS);
			return Value;
		}
	};

	using IBoolProperty = ITypedScalarProperty<BooleanTPTraits>;
	using IUcharProperty = ITypedScalarProperty<Uint8TPTraits>;
	using ICharProperty = ITypedScalarProperty<Int8TPTraits>;
	using IUInt16Property = ITypedScalarProperty<Uint16TPTraits>;
	using IInt16Property = ITypedScalarProperty<Int16TPTraits>;
	using IUInt32Property = ITypedScalarProperty<Uint32TPTraits>;
	using IInt32Property = ITypedScalarProperty<Int32TPTraits>;
	using IUInt64Property = ITypedScalarProperty<Uint64TPTraits>;
	using IInt64Property = ITypedScalarProperty<Int64TPTraits>;
	using IHalfProperty = ITypedScalarProperty<Float16TPTraits>;
	using IFloatProperty = ITypedScalarProperty<Float32TPTraits>;
	using IDoubleProperty = ITypedScalarProperty<Float64TPTraits>;
	using IStringProperty = ITypedScalarProperty<StringTPTraits>;
	using IWstringProperty = ITypedScalarProperty<WstringTPTraits>;
	using IV2fProperty = ITypedScalarProperty<V2fTPTraits>;
	using IV3fProperty = ITypedScalarProperty<V3fTPTraits>;
	using IV3dProperty = ITypedScalarProperty<V3dTPTraits>;
	using IP3fProperty = ITypedScalarProperty<P3fTPTraits>;
	using IC3fProperty = ITypedScalarProperty<C3fTPTraits>;
	using IC4fProperty = ITypedScalarProperty<C4fTPTraits>;
	using IBox3dProperty = ITypedScalarProperty<Box3dTPTraits>;
	using IM44fProperty = ITypedScalarProperty<M44fTPTraits>;
	using IM44dProperty = ITypedScalarProperty<M44dTPTraits>;
} // namespace Alembic::Abc
