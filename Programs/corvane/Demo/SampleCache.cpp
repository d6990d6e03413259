#include "SampleCache.h"

#include "Alembic/AbcCoreOgawa/All.h"
#include "Alembic/AbcGeom/All.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
	using namespace Alembic::AbcGeom;

	// 75 x 40 = 3000 quads: big enough that the cook's tables run to megabytes, small enough to cook in a moment.
	constexpr int32 NumRingSegments = 75;
	constexpr int32 NumTubeSegments = 40;
	constexpr int32 NumFrames = 48;
	constexpr double FramesPerSecond = 24.0;
	// Frame 1 is the first frame, as animation packages number them.
	constexpr double StartTimeSeconds = 1.0 / FramesPerSecond;
	constexpr double TwoPi = 6.283185307179586;
	constexpr float RingRadius = 3.0f;
	constexpr float TubeRadius = 1.0f;
	constexpr float RippleHeight = 0.2f;
	constexpr int32 RipplesAroundRing = 5;

	/** Point of ring segment Ring and tube segment Tube (both wrapped), at point index Ring * NumTubeSegments + Tube. */
	int32 PointIndex(int32 Ring, int32 Tube)
	{
		return (Ring % NumRingSegments) * NumTubeSegments + (Tube % NumTubeSegments);
	}

	/** UV values form an unwrapped (NumRingSegments + 1) x (NumTubeSegments + 1) grid: the extra row and column are the seams. */
	uint32 UVIndex(int32 Ring, int32 Tube)
	{
		return static_cast<uint32>(Ring * (NumTubeSegments + 1) + Tube);
	}

	/** The tube's radius swells and shrinks in waves that travel once round the ring over the whole animation. */
	std::vector<V3f> MakeFramePoints(int32 Frame)
	{
		const double Phase = TwoPi * static_cast<double>(Frame) / static_cast<double>(NumFrames);
		std::vector<V3f> Points(static_cast<size_t>(NumRingSegments * NumTubeSegments));
		for (int32 Ring = 0; Ring < NumRingSegments; ++Ring)
		{
			const double U = TwoPi * Ring / NumRingSegments;
			const double Radius = TubeRadius * (1.0 + RippleHeight * std::sin(RipplesAroundRing * U - Phase));
			for (int32 Tube = 0; Tube < NumTubeSegments; ++Tube)
			{
				const double V = TwoPi * Tube / NumTubeSegments;
				const double FromAxis = RingRadius + Radius * std::cos(V);
				Points[PointIndex(Ring, Tube)] = V3f(static_cast<float>(FromAxis * std::cos(U)), static_cast<float>(Radius * std::sin(V)),
					static_cast<float>(FromAxis * std::sin(U)));
			}
		}
		return Points;
	}

	struct FSampleTopology
	{
		std::vector<int32_t> FaceCounts;
		std::vector<int32_t> FaceIndices;
		std::vector<V2f> UVValues;
		std::vector<uint32_t> UVIndices;
		std::vector<int32_t> OutsideFaces;
		std::vector<int32_t> InsideFaces;
	};

	FSampleTopology MakeTopology()
	{
		FSampleTopology Topology;
		for (int32 Ring = 0; Ring <= NumRingSegments; ++Ring)
		{
			for (int32 Tube = 0; Tube <= NumTubeSegments; ++Tube)
			{
				Topology.UVValues.push_back(V2f(static_cast<float>(Ring) / NumRingSegments, static_cast<float>(Tube) / NumTubeSegments));
			}
		}
		for (int32 Ring = 0; Ring < NumRingSegments; ++Ring)
		{
			for (int32 Tube = 0; Tube < NumTubeSegments; ++Tube)
			{
				const int32 Face = static_cast<int32>(Topology.FaceCounts.size());
				Topology.FaceCounts.push_back(4);
				// Alembic winds a face clockwise seen from its front: ring then tube direction is clockwise from outside.
				const int32 Corners[4][2] = {{Ring, Tube}, {Ring + 1, Tube}, {Ring + 1, Tube + 1}, {Ring, Tube + 1}};
				for (const auto& Corner : Corners)
				{
					Topology.FaceIndices.push_back(PointIndex(Corner[0], Corner[1]));
					Topology.UVIndices.push_back(UVIndex(Corner[0], Corner[1]));
				}
				// The outer half of the tube faces away from the ring's axis: tube angles in [-90, 90) degrees.
				const bool bOutside = Tube < NumTubeSegments / 4 || Tube >= 3 * NumTubeSegments / 4;
				(bOutside ? Topology.OutsideFaces : Topology.InsideFaces).push_back(Face);
			}
		}
		return Topology;
	}
}

bool WriteSampleAlembicCache(const FString& Path, FSampleCacheInfo& OutInfo, FString& OutError)
{
	const FSampleTopology Topology = MakeTopology();
	try
	{
		OArchive Archive(Alembic::AbcCoreOgawa::WriteArchive(), std::string(TCHAR_TO_UTF8(*Path)));
		const uint32_t SamplingIndex = Archive.addTimeSampling(TimeSampling(1.0 / FramesPerSecond, StartTimeSeconds));
		OPolyMesh Mesh(Archive.getTop(), "wavyTorus", SamplingIndex);
		for (int32 Frame = 0; Frame < NumFrames; ++Frame)
		{
			const std::vector<V3f> Points = MakeFramePoints(Frame);
			OPolyMeshSchema::Sample Sample(P3fArraySample(Points.data(), Points.size()),
				Int32ArraySample(Topology.FaceIndices.data(), Topology.FaceIndices.size()),
				Int32ArraySample(Topology.FaceCounts.data(), Topology.FaceCounts.size()));
			// Every sample carries the same faces and UVs: only the points move.
			Sample.setUVs(OV2fGeomParam::Sample(V2fArraySample(Topology.UVValues.data(), Topology.UVValues.size()),
				UInt32ArraySample(Topology.UVIndices.data(), Topology.UVIndices.size()), kFacevaryingScope));
			Mesh.getSchema().set(Sample);
		}
		for (const auto& [Name, Faces] : {std::make_pair("Outside", &Topology.OutsideFaces), std::make_pair("Inside", &Topology.InsideFaces)})
		{
			OFaceSet FaceSet = Mesh.getSchema().createFaceSet(Name);
			FaceSet.getSchema().set(OFaceSetSchema::Sample(Int32ArraySample(Faces->data(), Faces->size())));
			OutInfo.FaceSetNames.Add(FString(UTF8_TO_TCHAR(Name)));
		}
	}
	catch (const std::exception& Exception)
	{
		OutError = FString(UTF8_TO_TCHAR(Exception.what()));
		return false;
	}
	OutInfo.NumPoints = NumRingSegments * NumTubeSegments;
	OutInfo.NumFaces = static_cast<int32>(Topology.FaceCounts.size());
	OutInfo.NumUVValues = static_cast<int32>(Topology.UVValues.size());
	OutInfo.NumFrames = NumFrames;
	OutInfo.FramesPerSecond = FramesPerSecond;
	return true;
}

/**
 *     7 ------ 6
 *    /        /|    a cube in the source's Y-up space with its top (4 5 6 7) open, every face wound clockwise
 *   4 ------ 5 |    seen from outside as Alembic stores polygons
 *   | 3 -----|-2
 *   |/       |/
 *   0 ------ 1
 */
bool WriteOpenBoxAlembicCache(const FString& Path, FString& OutError)
{
	const std::vector<V3f> Points = {V3f(0, 0, 0), V3f(-1, 0, 0), V3f(-1, 0, 1), V3f(0, 0, 1), V3f(0, 1, 0), V3f(-1, 1, 0), V3f(-1, 1, 1), V3f(0, 1, 1)};
	const std::vector<int32_t> FaceCounts = {4, 4, 4, 4, 4};
	const std::vector<int32_t> FaceIndices = {1, 2, 3, 0, 4, 5, 1, 0, 5, 6, 2, 1, 6, 7, 3, 2, 7, 4, 0, 3};
	try
	{
		OArchive Archive(Alembic::AbcCoreOgawa::WriteArchive(), std::string(TCHAR_TO_UTF8(*Path)));
		OPolyMesh Mesh(Archive.getTop(), "openBox", Archive.addTimeSampling(TimeSampling(1.0 / FramesPerSecond, StartTimeSeconds)));
		Mesh.getSchema().set(OPolyMeshSchema::Sample(P3fArraySample(Points.data(), Points.size()), Int32ArraySample(FaceIndices.data(), FaceIndices.size()),
			Int32ArraySample(FaceCounts.data(), FaceCounts.size())));
	}
	catch (const std::exception& Exception)
	{
		OutError = FString(UTF8_TO_TCHAR(Exception.what()));
		return false;
	}
	return true;
}
