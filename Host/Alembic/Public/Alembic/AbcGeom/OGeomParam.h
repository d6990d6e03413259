/*
 * Writes a typed geometry parameter in one of two layouts, chosen at construction: a plain typed
 * array, or a compound holding ".vals" and ".indices". GeomParamMetaData stamps scope, array
 * extent, interpretation and POD type onto the metadata, which goes on both the compound and
 * ".vals". set fits each Sample to the chosen layout, adding identity indices or expanding through
 * indices as needed. State sits behind one shared pointer, so a default-constructed parameter is
 * invalid and its writes throw.
 */
#pragma once

#include "Alembic/Abc/OArrayProperty.h"
#include "Alembic/AbcGeom/Foundation.h"

#include <memory>
#include <vector>

namespace Alembic::AbcGeom
{
	// The stored spelling of a scope: "con", "uni", "var", "vtx", "fvr".
	ALEMBIC_API const char* GeometryScopeName(GeometryScope iScope);

	// The metadata every geometry parameter carries, on top of the caller's.
	ALEMBIC_API MetaData GeomParamMetaData(const MetaData& iMetaData, GeometryScope iScope, std::size_t iArrayExtent,
		const char* iInterpretation, PlainOldDataType iPod, std::uint8_t iPodExtent);

	// A geometry parameter being written: a plain array, or (indexed) a compound of ".vals" and
	// ".indices". Copies share one parameter.
	template <class TRAITS>
	class OTypedGeomParam
	{
	public:
		using value_type = typename TRAITS::value_type;
		using samp_type = TypedArraySample<TRAITS>;

		class Sample
		{
		public:
			Sample() = default;
			// A sample is valid only when it was built with values; the default one is invalid.
			Sample(const samp_type& iVals, GeometryScope iScope)
				: m_vals(iVals), m_scope(iScope), m_valid(true) {}
			Sample(const samp_type& iVals, const UInt32ArraySample& iIndices, GeometryScope iScope)
				: m_vals(iVals), m_indices(iIndices), m_scope(iScope), m_valid(true), m_indexed(true)
			{
			}

			const samp_type& getVals() const { return m_vals; }
			const UInt32ArraySample& getIndices() const { return m_indices; }
			GeometryScope getScope() const { return m_scope; }
			bool isIndexed() const { return m_indexed; }
			bool valid() const { return m_valid; }
			void reset() { *this = Sample(); }

		private:
			samp_type m_vals;
			UInt32ArraySample m_indices;
			GeometryScope m_scope = kUnknownScope;
			bool m_valid = false;
			bool m_indexed = false;
		};

		OTypedGeomParam() = default;
		OTypedGeomParam(const OCompoundProperty& iParent, const std::string& iName, bool iIsIndexed, GeometryScope iScope,
			std::size_t iArrayExtent, std::uint32_t iTimeSamplingIndex = 0, const MetaData& iMetaData = MetaData())
		{
			const MetaData ParamMetaData = GeomParamMetaData(iMetaData, iScope, iArrayExtent, TRAITS::interpretation(),
				TRAITS::pod_enum, TRAITS::extent);
			m_state = std::make_shared<FState>();
			m_state->bIndexed = iIsIndexed;
			if (iIsIndexed)
			{
				// The compound and ".vals" both carry the parameter metadata. ".indices" is
				// created without extra metadata but on the same time sampling.
				m_state->Compound = OCompoundProperty(iParent, iName, ParamMetaData);
				m_state->Vals = OTypedArrayProperty<TRAITS>(m_state->Compound, ".vals", ParamMetaData, iTimeSamplingIndex);
				m_state->Indices = OUInt32ArrayProperty(m_state->Compound, ".indices", iTimeSamplingIndex);
			}
			else
			{
				m_state->Vals = OTypedArrayProperty<TRAITS>(iParent, iName, ParamMetaData, iTimeSamplingIndex);
			}
		}

		bool valid() const { return m_state != nullptr; }
		bool isIndexed() const { return m_state && m_state->bIndexed; }
		// The count is taken from the values property alone. Each write to an indexed parameter
		// writes indices alongside the values, so this count stands for both.
		std::size_t getNumSamples() const { return m_state ? m_state->Vals.getNumSamples() : 0; }

		// An indexed parameter given plain values stores them with indices 0..n-1; a plain
		// parameter given indexed values stores them expanded.
		void set(const Sample& iSample)
		{
			require();
			if (m_state->bIndexed)
			{
				m_state->Vals.set(iSample.getVals());
				if (iSample.isIndexed())
				{
					m_state->Indices.set(iSample.getIndices());
					return;
				}
				// Plain values given to an indexed parameter get identity indices: 3 values get
				// 0,1,2.
				std::vector<std::uint32_t> Identity(iSample.getVals().size());
				for (std::size_t i = 0; i < Identity.size(); ++i)
				{
					Identity[i] = static_cast<std::uint32_t>(i);
				}
				m_state->Indices.set(Identity);
				return;
			}
			if (!iSample.isIndexed())
			{
				m_state->Vals.set(iSample.getVals());
				return;
			}
			std::vector<value_type> Expanded;
			Expanded.reserve(iSample.getIndices().size());
			// Indexed values given to a plain parameter are expanded: values {a,b} with indices
			// {1,1,0} store {b,b,a}. Each index is checked first, and one past the end throws
			// before anything is written for this sample.
			for (const std::uint32_t Index : iSample.getIndices())
			{
				if (Index >= iSample.getVals().size())
				{
					ABC_THROW("Geometry parameter index " << Index << " past its " << iSample.getVals().size() << " values");
				}
				Expanded.push_back(iSample.getVals()[Index]);
			}
			m_state->Vals.set(Expanded);
		}

		void setFromPrevious()
		{
			require();
			m_state->Vals.setFromPrevious();
			if (m_state->bIndexed)
			{
				m_state->Indices.setFromPrevious();
			}
		}

		// Stores an empty sample, for indices written before the parameter existed.
		void setEmpty()
		{
			require();
			// A null pointer with size 0 stands for an empty array. An indexed parameter also gets
			// an empty index array, so both properties gain a sample together.
			m_state->Vals.set(samp_type(nullptr, 0));
			if (m_state->bIndexed)
			{
				m_state->Indices.set(UInt32ArraySample(nullptr, 0));
			}
		}

	private:
		// Every writing method calls this first, so a default-constructed parameter throws instead
		// of dereferencing null state.
		void require() const
		{
			if (!m_state)
			{
				ABC_THROW("Invalid geometry parameter");
			}
		}

		struct FState
		{
			bool bIndexed = false;
			OCompoundProperty Compound;
			OTypedArrayProperty<TRAITS> Vals;
			OUInt32ArrayProperty Indices;
		};
		std::shared_ptr<FState> m_state;
	};

	using OV2fGeomParam = OTypedGeomParam<V2fTPTraits>;
	using ON3fGeomParam = OTypedGeomParam<N3fTPTraits>;
	using OC3fGeomParam = OTypedGeomParam<C3fTPTraits>;
	using OC4fGeomParam = OTypedGeomParam<C4fTPTraits>;
	using OFloatGeomParam = OTypedGeomParam<Float32TPTraits>;
	using OInt32GeomParam = OTypedGeomParam<Int32TPTraits>;
	using OStringGeomParam = OTypedGeomParam<StringTPTraits>;
	using OV3fGeomParam = OTypedGeomParam<V3fTPTraits>;
	using OP3fGeomParam = OTypedGeomParam<P3fTPTraits>;
} // namespace Alembic::AbcGeom
