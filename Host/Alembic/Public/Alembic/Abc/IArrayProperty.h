/*
 * Gives typed read access to array properties. IArrayProperty wraps a shared array property reader
 * and returns raw samples. ITypedArrayProperty checks when it is constructed that the stored data
 * type matches its TRAITS, and it hands samples back as TypedArraySample views over the raw
 * sample's data. The macro at the end declares the sample, sample-pointer and property names for
 * each supported element type.
 */
#pragma once

#include "Alembic/Abc/ICompoundProperty.h"
#include "Alembic/Abc/TypedPODTraits.h"

namespace Alembic::Abc
{
	// An array sample seen as elements of TRAITS::value_type.
	template <class TRAITS>
	class TypedArraySample : public AbcA::ArraySample
	{
	public:
		using value_type = typename TRAITS::value_type;
		using traits_type = TRAITS;

		TypedArraySample() = default;
		TypedArraySample(const value_type* iValues, std::size_t iSize)
			: AbcA::ArraySample(iValues, TRAITS::dataType(), Util::Dimensions(iSize))
		{
		}
		TypedArraySample(const void* iValues, const Util::Dimensions& iDims)
			: AbcA::ArraySample(iValues, TRAITS::dataType(), iDims)
		{
		}

		// size is the dimensions' numPoints, and begin and end span that many elements from get.
		std::size_t size() const { return getDimensions().numPoints(); }
		const value_type* get() const { return static_cast<const value_type*>(getData()); }
		const value_type& operator[](std::size_t i) const { return get()[i]; }
		const value_type* begin() const { return get(); }
		const value_type* end() const { return get() + size(); }
	};

	class ALEMBIC_API IArrayProperty
	{
	public:
		IArrayProperty() = default;
		explicit IArrayProperty(const AbcA::ArrayPropertyReaderPtr& iPtr)
			: m_property(iPtr) {}
		// Throws when the parent has no array property of that name.
		IArrayProperty(const ICompoundProperty& iParent, const std::string& iName);

		bool valid() const { return m_property != nullptr; }
		explicit operator bool() const { return valid(); }
		void reset() { m_property.reset(); }

		const PropertyHeader& getHeader() const;
		const std::string& getName() const { return getHeader().getName(); }
		const MetaData& getMetaData() const { return getHeader().getMetaData(); }
		const AbcA::DataType& getDataType() const { return getHeader().getDataType(); }
		TimeSamplingPtr getTimeSampling() const { return getHeader().getTimeSampling(); }
		std::size_t getNumSamples() const;
		bool isConstant() const;
		bool isScalarLike() const;
		void get(AbcA::ArraySamplePtr& oSample, const ISampleSelector& iSS = ISampleSelector()) const;
		bool getKey(AbcA::ArraySample::Key& oKey, const ISampleSelector& iSS = ISampleSelector()) const;
		void getDimensions(Util::Dimensions& oDims, const ISampleSelector& iSS = ISampleSelector()) const;

		AbcA::ArrayPropertyReaderPtr getPtr() const { return m_property; }

	protected:
		void require() const;
		index_t resolve(const ISampleSelector& iSS) const;

		AbcA::ArrayPropertyReaderPtr m_property;
	};

	template <class TRAITS>
	class ITypedArrayProperty : public IArrayProperty
	{
	public:
		using value_type = typename TRAITS::value_type;
		using traits_type = TRAITS;
		using sample_type = TypedArraySample<TRAITS>;
		using sample_ptr_type = std::shared_ptr<sample_type>;

		ITypedArrayProperty() = default;
		ITypedArrayProperty(const ICompoundProperty& iParent, const std::string& iName)
			: IArrayProperty(iParent, iName)
		{
			// Construction checks with kNoMatching, so only array-ness and data type must agree;
			// the interpretation metadata is not checked here.
			if (!matches(getHeader(), kNoMatching))
			{
				ABC_THROW("Array property \"" << iName << "\" is " << PODName(getDataType().getPod()) << " x "
											  << int(getDataType().getExtent()) << ", expected "
											  << PODName(TRAITS::pod_enum) << " x " << int(TRAITS::extent));
			}
		}

		// Strict matching also requires the "interpretation" metadata to equal
		// TRAITS::interpretation(); any other mode accepts any interpretation once array-ness and
		// data type agree.
		static bool matches(const PropertyHeader& iHeader, SchemaInterpMatching iMatching = kStrictMatching)
		{
			return iHeader.isArray() && iHeader.getDataType() == TRAITS::dataType()
				&& (iMatching != kStrictMatching || iHeader.getMetaData().get("interpretation") == TRAITS::interpretation());
		}
		// This overload sees only metadata, so it cannot check the data type: with kNoMatching or
		// kSchemaTitleMatching it returns true for anything.
		static bool matches(const MetaData& iMetaData, SchemaInterpMatching iMatching = kStrictMatching)
		{
			return iMatching != kStrictMatching || iMetaData.get("interpretation") == TRAITS::interpretation();
		}

		void get(sample_ptr_type& oSample, const ISampleSelector& iSS = ISampleSelector()) const
		{
			// No elements are copied: the typed sample points at Raw's buffer, and the copy of Raw
			// captured by the deleter is released only when the typed sample is deleted.
			AbcA::ArraySamplePtr Raw;
			IArrayProperty::get(Raw, iSS);
			// The typed view keeps the raw sample, and with it the data, alive.
			oSample = sample_ptr_type(new sample_type(Raw->getData(), Raw->getDimensions()),
				[Raw](sample_type* iSample) { delete iSample; });
		}
		// Same as get, but returns a new pointer on each call.
		sample_ptr_type getValue(const ISampleSelector& iSS = ISampleSelector()) const
		{
			sample_ptr_type Sample;
			get(Sample, iSS);
			return Sample;
		}
	};

// Each use declares three names: ALEMBIC_ABC_ARRAY_TYPES(Float, Float32TPTraits) gives
// FloatArraySample, FloatArraySamplePtr and IFloatArrayProperty. The macro is undefined after the
// list so it does not reach includers.
#define ALEMBIC_ABC_ARRAY_TYPES(NAME, TRAITS) \
	using NAME##ArraySample = TypedArraySample<TRAITS>; \
	using NAME##ArraySamplePtr = std::shared_ptr<NAME##ArraySample>; \
	using I##NAME##ArrayProperty = ITypedArrayProperty<TRAITS>

	ALEMBIC_ABC_ARRAY_TYPES(Bool, BooleanTPTraits);
	ALEMBIC_ABC_ARRAY_TYPES(UChar, Uint8TPTraits);
	ALEMBIC_ABC_ARRAY_TYPES(Char, Int8TPTraits);
	ALEMBIC_ABC_ARRAY_TYPES(UInt16, Uint16TPTraits);
	ALEMBIC_ABC_ARRAY_TYPES(Int16, Int16TPTraits);
	ALEMBIC_ABC_ARRAY_TYPES(UInt32, Uint32TPTraits);
	ALEMBIC_ABC_ARRAY_TYPES(Int32, Int32TPTraits);
	ALEMBIC_ABC_ARRAY_TYPES(UInt64, Uint64TPTraits);
	ALEMBIC_ABC_ARRAY_TYPES(Int64, Int64TPTraits);
	ALEMBIC_ABC_ARRAY_TYPES(Half, Float16TPTraits);
	ALEMBIC_ABC_ARRAY_TYPES(Float, Float32TPTraits);
	ALEMBIC_ABC_ARRAY_TYPES(Double, Float64TPTraits);
	ALEMBIC_ABC_ARRAY_TYPES(String, StringTPTraits);
	ALEMBIC_ABC_ARRAY_TYPES(Wstring, WstringTPTraits);
	ALEMBIC_ABC_ARRAY_TYPES(V2f, V2fTPTraits);
	ALEMBIC_ABC_ARRAY_TYPES(V2d, V2dTPTraits);
	ALEMBIC_ABC_ARRAY_TYPES(V3f, V3fTPTraits);
	ALEMBIC_ABC_ARRAY_TYPES(V3d, V3dTPTraits);
	// P3f, N2f and N3f are Imath aliases in Foundation.h, but because their traits differ,
	// IP3fArrayProperty and the others are separate instantiations from IV3fArrayProperty.
	ALEMBIC_ABC_ARRAY_TYPES(P3f, P3fTPTraits);
	ALEMBIC_ABC_ARRAY_TYPES(P3d, P3dTPTraits);
	ALEMBIC_ABC_ARRAY_TYPES(N2f, N2fTPTraits);
	ALEMBIC_ABC_ARRAY_TYPES(N3f, N3fTPTraits);
	ALEMBIC_ABC_ARRAY_TYPES(C3f, C3fTPTraits);
	ALEMBIC_ABC_ARRAY_TYPES(C4f, C4fTPTraits);
	ALEMBIC_ABC_ARRAY_TYPES(Box3d, Box3dTPTraits);
	ALEMBIC_ABC_ARRAY_TYPES(M44f, M44fTPTraits);
	ALEMBIC_ABC_ARRAY_TYPES(M44d, M44dTPTraits);
	ALEMBIC_ABC_ARRAY_TYPES(Quatf, QuatfTPTraits);

#undef ALEMBIC_ABC_ARRAY_TYPES
} // namespace Alembic::Abc
