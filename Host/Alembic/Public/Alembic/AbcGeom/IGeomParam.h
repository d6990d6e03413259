/*
 * Reads a typed geometry parameter stored either as a plain array or as a compound whose ".vals"
 * and ".indices" arrays work together. The constructor reads the header to pick the layout and
 * opens the matching properties. getIndexed hands out values plus indices, making up identity
 * indices when none are stored. getExpanded builds on getIndexed and resolves the indices into one
 * value per position. Samples hold shared pointers, so the arrays they hand out outlive the call.
 */
#pragma once

#include "Alembic/AbcGeom/Foundation.h"

namespace Alembic::AbcGeom
{
	// A geometry parameter: a plain array, or a compound of ".vals" and ".indices".
	template <class TRAITS>
	class ITypedGeomParam
	{
	public:
		using value_type = typename TRAITS::value_type;
		using prop_type = ITypedArrayProperty<TRAITS>;
		using samp_type = TypedArraySample<TRAITS>;
		using samp_ptr_type = std::shared_ptr<samp_type>;

		class Sample
		{
		public:
			Sample() = default;
			const samp_ptr_type& getVals() const { return m_vals; }
			const UInt32ArraySamplePtr& getIndices() const { return m_indices; }
			GeometryScope getScope() const { return m_scope; }
			bool isIndexed() const { return m_isIndexed; }
			bool valid() const { return m_vals != nullptr; }
			void reset() { *this = Sample(); }

		private:
			friend class ITypedGeomParam;
			samp_ptr_type m_vals;
			UInt32ArraySamplePtr m_indices;
			GeometryScope m_scope = kUnknownScope;
			bool m_isIndexed = false;
		};

		ITypedGeomParam() = default;
		// Throws when absent or of the wrong type.
		ITypedGeomParam(const ICompoundProperty& iParent, const std::string& iName)
		{
			const PropertyHeader* Header = iParent.getPropertyHeader(iName);
			if (!Header)
			{
				ABC_THROW("Nonexistent geometry parameter: " << iName);
			}
			// A compound header marks the indexed layout: values and indices are its children, and
			// the compound itself supplies the header and metadata.
			if (Header->isCompound())
			{
				m_isIndexed = true;
				m_compound = ICompoundProperty(iParent, iName);
				m_vals = prop_type(m_compound, ".vals");
				m_indices = IUInt32ArrayProperty(m_compound, ".indices");
			}
			else
			{
				m_vals = prop_type(iParent, iName);
			}
			m_name = iName;
		}

		static bool matches(const PropertyHeader& iHeader, SchemaInterpMatching iMatching = kStrictMatching)
		{
			if (iHeader.isCompound())
			{
				// A compound has no data type of its own, so its element type is checked through
				// the "podName" and "podExtent" metadata keys; for a three-component type,
				// "podExtent" must read "3".
				return iHeader.getMetaData().get("podName") == PODName(TRAITS::pod_enum)
					&& iHeader.getMetaData().get("podExtent") == std::to_string(int(TRAITS::extent))
					&& prop_type::matches(iHeader.getMetaData(), iMatching);
			}
			return prop_type::matches(iHeader, iMatching);
		}

		bool valid() const { return m_vals.valid(); }
		bool isIndexed() const { return m_isIndexed; }
		const std::string& getName() const { return m_name; }
		const PropertyHeader& getHeader() const { return m_isIndexed ? m_compound.getHeader() : m_vals.getHeader(); }
		const MetaData& getMetaData() const { return getHeader().getMetaData(); }
		GeometryScope getScope() const { return GetGeometryScope(getMetaData()); }
		std::size_t getNumSamples() const
		{
			// Values and indices are separate properties that can hold different numbers of
			// samples, so the larger of the two counts is reported.
			return m_isIndexed ? std::max(m_vals.getNumSamples(), m_indices.getNumSamples()) : m_vals.getNumSamples();
		}
		bool isConstant() const { return m_vals.isConstant() && (!m_isIndexed || m_indices.isConstant()); }
		TimeSamplingPtr getTimeSampling() const { return m_vals.getTimeSampling(); }
		const prop_type& getValueProperty() const { return m_vals; }
		const IUInt32ArrayProperty& getIndexProperty() const { return m_indices; }

		// Values and indices as stored, as the library hands them over: the caller checks the indices.
		// Without stored indices they are 0..n-1.
		void getIndexed(Sample& oSample, const ISampleSelector& iSS = ISampleSelector()) const
		{
			oSample.m_vals = m_vals.getValue(iSS);
			oSample.m_scope = getScope();
			oSample.m_isIndexed = m_isIndexed;
			if (m_isIndexed)
			{
				oSample.m_indices = m_indices.getValue(iSS);
				return;
			}
			// Without stored indices, identity indices are built: 4 values give 0,1,2,3. The
			// deleter captures the vector, so its storage lives as long as the sample that points
			// into it.
			auto Indices = std::make_shared<std::vector<std::uint32_t>>(oSample.m_vals->size());
			for (std::size_t i = 0; i < Indices->size(); ++i)
			{
				(*Indices)[i] = static_cast<std::uint32_t>(i);
			}
			oSample.m_indices = UInt32ArraySamplePtr(new UInt32ArraySample(Indices->data(), Indices->size()),
				[Indices](UInt32ArraySample* iSample) { delete iSample; });
		}

		// One value per position: .vals[.indices[j]]; .vals unchanged when not indexed or without indices.
		void getExpanded(Sample& oSample, const ISampleSelector& iSS = ISampleSelector()) const
		{
			getIndexed(oSample, iSS);
			// An indexed parameter with an empty index array keeps its values unchanged, so this
			// case never throws.
			if (!m_isIndexed || oSample.m_indices->size() == 0)
			{
				oSample.m_isIndexed = false;
				return;
			}
			auto Values = std::make_shared<std::vector<value_type>>(oSample.m_indices->size());
			for (std::size_t i = 0; i < Values->size(); ++i)
			{
				const std::uint32_t Index = (*oSample.m_indices)[i];
				// Each index is checked against the value count before it is used; with 3 values,
				// index 3 throws and names the parameter.
				if (Index >= oSample.m_vals->size())
				{
					ABC_THROW("Geometry parameter \"" << m_name << "\" index " << Index << " is past its " << oSample.m_vals->size() << " values");
				}
				(*Values)[i] = (*oSample.m_vals)[Index];
			}
			// As with the identity indices, the deleter keeps the expanded vector alive. The
			// indices are then dropped and the sample is marked not indexed.
			oSample.m_vals = samp_ptr_type(new samp_type(Values->data(), Values->size()),
				[Values](samp_type* iSample) { delete iSample; });
			oSample.m_indices.reset();
			oSample.m_isIndexed = false;
		}

		Sample getIndexedValue(const ISampleSelector& iSS = ISampleSelector()) const
		{
			Sample Result;
			getIndexed(Result, iSS);
			return Result;
		}
		Sample getExpandedValue(const ISampleSelector& iSS = ISampleSelector()) const
		{
			Sample Result;
			getExpanded(Result, iSS);
			return Result;
		}

	private:
		std::string m_name;
		bool m_isIndexed = false;
		ICompoundProperty m_compound;
		prop_type m_vals;
		IUInt32ArrayProperty m_indices;
	};

	using IV2fGeomParam = ITypedGeomParam<V2fTPTraits>;
	using IV3fGeomParam = ITypedGeomParam<V3fTPTraits>;
	using IN2fGeomParam = ITypedGeomParam<N2fTPTraits>;
	using IN3fGeomParam = ITypedGeomParam<N3fTPTraits>;
	using IP3fGeomParam = ITypedGeomParam<P3fTPTraits>;
	using IC3fGeomParam = ITypedGeomParam<C3fTPTraits>;
	using IC4fGeomParam = ITypedGeomParam<C4fTPTraits>;
	using IFloatGeomParam = ITypedGeomParam<Float32TPTraits>;
	using IInt32GeomParam = ITypedGeomParam<Int32TPTraits>;
	using IStringGeomParam = ITypedGeomParam<StringTPTraits>;
} // namespace Alembic::AbcGeom
