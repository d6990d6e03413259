/*
 * Cross-checks the importer against assimp on every .fbx model in assimp's test set. Both read
 * each file. Where assimp fails, the importer must also fail and give a message. Otherwise
 * CollectAssimp and CollectOurs gather world-space vertex positions from each scene, and
 * WorstDistance measures, in both directions, how far the worst point lies from its nearest
 * counterpart. The tolerance is scaled by the scene's largest coordinate.
 */
#include "FbxTestSupport.h"
#include "TestResources.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace
{
	using FPoint = std::array<double, 3>;

	// Resolved once at static initialization; used in the skip message and to find the twin file.
	const std::string ModelsDir = GetAssimpFbxModelPath().string();

	// Walks assimp's node tree depth first, multiplying each node's matrix onto its parent's, so
	// vertices come out in world space. A node holding several meshes, or a mesh used by several
	// nodes, adds its vertices each time.
	void CollectAssimp(const aiNode* Node, const aiMatrix4x4& ParentGlobal, const aiScene* Scene, std::vector<FPoint>& Out)
	{
		const aiMatrix4x4 Global = ParentGlobal * Node->mTransformation;
		for (unsigned MeshSlot = 0; MeshSlot < Node->mNumMeshes; ++MeshSlot)
		{
			const aiMesh* Mesh = Scene->mMeshes[Node->mMeshes[MeshSlot]];
			for (unsigned Vertex = 0; Vertex < Mesh->mNumVertices; ++Vertex)
			{
				const aiVector3D P = Global * Mesh->mVertices[Vertex];
				Out.push_back({P.x, P.y, P.z});
			}
		}
		for (unsigned Child = 0; Child < Node->mNumChildren; ++Child)
		{
			CollectAssimp(Node->mChildren[Child], Global, Scene, Out);
		}
	}

	/** World positions of the control points that some polygon uses, over every mesh node. */
	std::vector<FPoint> CollectOurs(const FbxTest::FLoadedScene& Loaded)
	{
		std::vector<FPoint> Out;
		for (FbxNode* Node : Loaded.Nodes())
		{
			FbxMesh* Mesh = Node->GetMesh();
			if (!Mesh)
			{
				continue;
			}
			const std::vector<FPoint> Points = FbxTest::WorldPoints(Node);
			// Only control points some polygon corner references are kept, so points no polygon
			// uses cannot count as unmatched.
			std::vector<bool> Used(Points.size(), false);
			for (int Corner = 0; Corner < Mesh->GetPolygonVertexCount(); ++Corner)
			{
				const int Point = Mesh->GetPolygonVertices()[Corner];
				// An out-of-range index is skipped, so Used is never written past its end.
				if (Point >= 0 && Point < static_cast<int>(Points.size()))
				{
					Used[static_cast<size_t>(Point)] = true;
				}
			}
			for (size_t Point = 0; Point < Points.size(); ++Point)
			{
				if (Used[Point])
				{
					Out.push_back(Points[Point]);
				}
			}
		}
		return Out;
	}

	/** The largest distance from a point of From to its nearest point of To (sorted by x for a windowed search). */
	double WorstDistance(const std::vector<FPoint>& From, std::vector<FPoint> To, FPoint& OutWorst)
	{
		// To is taken by value, so sorting leaves the caller's vector alone. The sort is
		// lexicographic, so x is the primary key.
		std::sort(To.begin(), To.end());
		double Worst = 0.0;
		for (const FPoint& P : From)
		{
			double Best = INFINITY;
			// Finds the first point whose x is at least P.x - 1e-3.
			auto It = std::lower_bound(To.begin(), To.end(), FPoint{P[0] - 1e-3, -INFINITY, -INFINITY});
			// The scan stops once x passes P.x plus the larger of 1e-3 and the best distance so
			// far, since no later point in x order can then be nearer. An empty To leaves Best
			// infinite, so the result is infinity.
			for (; It != To.end() && (*It)[0] <= P[0] + std::max(1e-3, Best); ++It)
			{
				Best = std::min(Best, std::hypot((*It)[0] - P[0], (*It)[1] - P[1], (*It)[2] - P[2]));
			}
			if (Best > Worst)
			{
				Worst = Best;
				// OutWorst is written only when a distance beats the previous worst. If every
				// point matches exactly, it keeps the caller's value.
				OutWorst = P;
			}
		}
		return Worst;
	}

}

TEST(FbxAssimpReference, EveryModelFileReadsWhereAssimpPlacesIt)
{
	const std::vector<std::string> Files = ListAssimpFbxModelFiles();
	if (Files.empty())
	{
		CORVANE_SKIP_WITHOUT(ETestResource::AssimpTestModels, "no .fbx files under " << ModelsDir);
	}
	int Compared = 0;
	for (const std::string& File : Files)
	{
		SCOPED_TRACE(File);
		Assimp::Importer Reference;
		// Flags 0 request no post-processing, so assimp's vertices stay as read.
		const aiScene* Expected = Reference.ReadFile(File, 0);
		FbxTest::FLoadedScene Loaded(File);
		if (!Expected)
		{
			// A file assimp refuses must be refused here too, with a reason.
			EXPECT_FALSE(Loaded.bImported) << "assimp: " << Reference.GetErrorString();
			EXPECT_FALSE(Loaded.Error.empty());
			std::printf("[ refused  ] %s: %s (assimp: %s)\n", File.c_str(), Loaded.Error.c_str(), Reference.GetErrorString());
			continue;
		}
		EXPECT_TRUE(Loaded.bImported) << Loaded.Error;
		if (!Loaded.bImported)
		{
			continue;
		}
		std::vector<FPoint> Theirs;
		CollectAssimp(Expected->mRootNode, aiMatrix4x4(), Expected, Theirs);
		if (File.ends_with("cubes_with_outofrange_float.fbx"))
		{
			// assimp's float parser misreads a mantissa longer than it buffers (one vertex holds 75 digits);
			// the file is otherwise cubes_with_names.fbx, so that file's points are the reference.
			std::printf("[ assimp misreads long floats ] %s: compared with cubes_with_names.fbx\n", File.c_str());
			Assimp::Importer Twin;
			const aiScene* TwinScene = Twin.ReadFile(ModelsDir + "/cubes_with_names.fbx", 0);
			ASSERT_NE(TwinScene, nullptr);
			Theirs.clear();
			CollectAssimp(TwinScene->mRootNode, aiMatrix4x4(), TwinScene, Theirs);
		}
		const std::vector<FPoint> Ours = CollectOurs(Loaded);
		// With no assimp vertices there is nothing to match, so ours must be empty too.
		if (Theirs.empty())
		{
			EXPECT_TRUE(Ours.empty());
			continue;
		}
		// Extent starts at 1, so the tolerance never drops below 1e-4. For example, a largest
		// coordinate of 500 gives 0.05.
		double Extent = 1.0;
		for (const FPoint& P : Theirs)
		{
			Extent = std::max({Extent, std::fabs(P[0]), std::fabs(P[1]), std::fabs(P[2])});
		}
		// assimp stores single-precision vertices and matrices.
		const double Tolerance = 1e-4 * Extent;
		FPoint WorstTheirs{}, WorstOurs{};
		// Measuring both directions makes an extra point on either side fail, not only a missing
		// one.
		const double TheirsToOurs = WorstDistance(Theirs, Ours, WorstTheirs);
		const double OursToTheirs = WorstDistance(Ours, Theirs, WorstOurs);
		EXPECT_LE(TheirsToOurs, Tolerance) << "assimp point without a match: " << WorstTheirs[0] << ", " << WorstTheirs[1] << ", " << WorstTheirs[2];
		EXPECT_LE(OursToTheirs, Tolerance) << "our point without a match: " << WorstOurs[0] << ", " << WorstOurs[1] << ", " << WorstOurs[2];
		std::printf("[ compared ] %s: %zu assimp points, %zu ours, worst %g / %g\n", File.c_str(), Theirs.size(), Ours.size(), TheirsToOurs, OursToTheirs);
		++Compared;
	}
	// More than ten files must actually reach the comparison, so a run that refuses or skips most
	// files still fails.
	EXPECT_GT(Compared, 10);
}
