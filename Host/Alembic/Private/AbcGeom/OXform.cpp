/*
 * Writes a transform schema. The first set() fixes the op list, storing its codes once in .ops,
 * and creates a scalar or array .vals sized to the total channel count; every later sample must
 * carry the same codes. Each set() writes .inherits and the flattened channels, and records which
 * channels ever differ from the first sample. It writes isNotConstantIdentity once any sample
 * differs from the ops' defaults. The list of animated channels is written as .animChans when the
 * shared FState is destroyed, after the last sample.
 */
#include "Alembic/AbcGeom/OXform.h"

#include "Alembic/Abc/OArrayProperty.h"

#include <cmath>
#include <vector>

namespace Alembic::AbcGeom
{
	namespace
	{
		// Channel values closer than this count as equal when telling animated and identity channels.
		constexpr double ChannelTolerance = 1e-12;
		// Above this many channels ".vals" no longer fits a scalar's 8-bit extent and becomes an array.
		constexpr std::size_t MaxScalarChannels = 256;

		std::vector<double> channelsOf(const XformSample& iSample)
		{
			// Flattens channels op by op in op order; this is the index layout .vals and
			// AnimatedChannels use.
			std::vector<double> Channels;
			for (std::size_t i = 0; i < iSample.getNumOps(); ++i)
			{
				const XformOp& Op = iSample.getOp(i);
				for (std::size_t c = 0; c < Op.getNumChannels(); ++c)
				{
					Channels.push_back(Op.getChannelValue(c));
				}
			}
			return Channels;
		}

		std::vector<double> defaultChannelsOf(const XformSample& iSample)
		{
			// Uses the same layout, filled with each op type's defaults: 1 for scale, the identity
			// for a matrix, and 0 otherwise.
			std::vector<double> Channels;
			for (std::size_t i = 0; i < iSample.getNumOps(); ++i)
			{
				const XformOp Default(iSample.getOp(i).getType(), iSample.getOp(i).getHint());
				for (std::size_t c = 0; c < Default.getNumChannels(); ++c)
				{
					Channels.push_back(Default.getChannelValue(c));
				}
			}
			return Channels;
		}
	} // namespace

	struct OXformSchema::FState
	{
		OCompoundProperty Compound;
		std::uint32_t TimeSamplingIndex = 0;
		OBoolProperty Inherits;
		OScalarProperty ScalarVals;
		ODoubleArrayProperty ArrayVals;
		OBoolProperty NotConstantIdentity;
		OCompoundProperty ArbGeomParams;
		OCompoundProperty UserProperties;
		std::vector<std::uint8_t> OpCodes;
		std::vector<double> FirstChannels;
		// Entry i becomes true once channel i differs from FirstChannels by more than
		// ChannelTolerance, and it never resets.
		std::vector<bool> AnimatedChannels;
		std::size_t NumSamples = 0;

		// The animated channels are known only once every sample is in.
		~FState()
		{
			// For example, if only a translate op's x channel ever changes, the list is [0].
			// Nothing is written when no channel is animated or the compound is invalid.
			std::vector<std::uint32_t> Animated;
			for (std::size_t i = 0; i < AnimatedChannels.size(); ++i)
			{
				if (AnimatedChannels[i])
				{
					Animated.push_back(static_cast<std::uint32_t>(i));
				}
			}
			if (Animated.empty() || !Compound.valid())
			{
				return;
			}
			try
			{
				OUInt32ArrayProperty AnimChans(Compound, ".animChans", TimeSamplingIndex);
				AnimChans.set(Animated);
			}
			catch (const Util::Exception&)
			{
				// A destructor cannot report; the transform keeps its values without the hint.
			}
		}
	};

	OXformSchema::OXformSchema(const OCompoundProperty& iParent, const std::string& iName, std::uint32_t iTimeSamplingIndex)
		: m_state(std::make_shared<FState>())
	{
		m_state->Compound = OCompoundProperty(iParent, iName, SchemaCompoundMetaData(getSchemaTitle(), getSchemaBaseType()));
		m_state->TimeSamplingIndex = iTimeSamplingIndex;
		// Validates the time sampling index now rather than at the first sample.
		m_state->Compound.getTimeSampling(iTimeSamplingIndex);
	}

	std::size_t OXformSchema::getNumSamples() const
	{
		return m_state ? m_state->NumSamples : 0;
	}

	void OXformSchema::set(const XformSample& iSample)
	{
		if (!m_state)
		{
			ABC_THROW("Invalid OXformSchema");
		}
		FState& State = *m_state;
		std::vector<std::uint8_t> OpCodes;
		for (std::size_t i = 0; i < iSample.getNumOps(); ++i)
		{
			// Codes include the hint bits, so the same op types with different hints count as a
			// different op list.
			OpCodes.push_back(iSample.getOp(i).getOpEncoding());
		}
		const std::vector<double> Channels = channelsOf(iSample);

		if (State.NumSamples == 0)
		{
			State.OpCodes = OpCodes;
			State.FirstChannels = Channels;
			State.AnimatedChannels.assign(Channels.size(), false);
			// .inherits is created once here and written on every sample.
			State.Inherits = OBoolProperty(State.Compound, ".inherits", State.TimeSamplingIndex);
			if (!OpCodes.empty())
			{
				// The op list is fixed for the transform's life, so it lives on the default sampling.
				OScalarProperty Ops(State.Compound, ".ops",
					AbcA::DataType(kUint8POD, static_cast<std::uint8_t>(OpCodes.size())), MetaData(), 0);
				Ops.set(OpCodes.data());
			}
			if (Channels.size() > MaxScalarChannels)
			{
				State.ArrayVals = ODoubleArrayProperty(State.Compound, ".vals", State.TimeSamplingIndex);
			}
			else if (!Channels.empty())
			{
				// The extent equals the channel count, so one scalar sample holds all channels.
				State.ScalarVals = OScalarProperty(State.Compound, ".vals",
					AbcA::DataType(kFloat64POD, static_cast<std::uint8_t>(Channels.size())), MetaData(),
					State.TimeSamplingIndex);
			}
		}
		else if (OpCodes != State.OpCodes)
		{
			// A mismatched sample throws before anything from it is written.
			ABC_THROW("Transform sample " << State.NumSamples << " has other ops than the first sample");
		}

		const bool bInherits = iSample.getInheritsXforms();
		State.Inherits.set(bInherits);
		if (State.ScalarVals.valid())
		{
			State.ScalarVals.set(Channels.data());
		}
		else if (State.ArrayVals.valid())
		{
			State.ArrayVals.set(Channels);
		}

		const std::vector<double> Defaults = defaultChannelsOf(iSample);
		bool bIdentity = true;
		// Equal op codes guarantee that Channels, FirstChannels and Defaults all have the same
		// length.
		for (std::size_t i = 0; i < Channels.size(); ++i)
		{
			if (std::abs(Channels[i] - State.FirstChannels[i]) > ChannelTolerance)
			{
				State.AnimatedChannels[i] = true;
			}
			if (std::abs(Channels[i] - Defaults[i]) > ChannelTolerance)
			{
				bIdentity = false;
			}
		}
		if (!bIdentity && !State.NotConstantIdentity.valid())
		{
			// The property is created at most once, on sampling 0, holding true. A transform whose
			// every sample equals the defaults never gets it.
			State.NotConstantIdentity = OBoolProperty(State.Compound, "isNotConstantIdentity", 0);
			State.NotConstantIdentity.set(true);
		}
		++State.NumSamples;
	}

	OCompoundProperty OXformSchema::getArbGeomParams()
	{
		if (!m_state)
		{
			ABC_THROW("Invalid OXformSchema");
		}
		if (!m_state->ArbGeomParams.valid())
		{
			// Created once on first request; later calls return the same compound.
			m_state->ArbGeomParams = OCompoundProperty(m_state->Compound, ".arbGeomParams");
		}
		return m_state->ArbGeomParams;
	}

	OCompoundProperty OXformSchema::getUserProperties()
	{
		if (!m_state)
		{
			ABC_THROW("Invalid OXformSchema");
		}
		if (!m_state->UserProperties.valid())
		{
			// Created once on first request; later calls return the same compound.
			m_state->UserProperties = OCompoundProperty(m_state->Compound, ".userProperties");
		}
		return m_state->UserProperties;
	}
} // namespace Alembic::AbcGeom
