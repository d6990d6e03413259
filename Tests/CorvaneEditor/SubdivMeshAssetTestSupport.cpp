/*
 * Builds test inputs for the mesh-asset tests. WriteGridCubeFbx generates a cube of grid quads and
 * writes it as an ASCII FBX file with the scene's axis settings, the node transform and an
 * optional material. MakeMeshTestDir supplies a fresh folder for such files, and
 * ImportStaticMeshForTest runs the FBX importer on one. Points are shared between faces through a
 * map keyed by grid coordinates, so each edge and corner point is written only once.
 */
#include "SubdivMeshAssetTestSupport.h"

#include "Engine/StaticMesh.h"
#include "FbxMeshImporter.h"
#include "Misc/PackageName.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include <unistd.h>

namespace
{
	template <typename T>
	std::string JoinNumbers(const std::vector<T>& Values)
	{
		std::ostringstream Text;
		for (size_t Index = 0; Index < Values.size(); ++Index)
		{
			Text << (Index ? "," : "") << Values[Index];
		}
		return Text.str();
	}

	std::string AxisProperty(const char* Name, int32 Value)
	{
		// One integer entry of GlobalSettings. For example, ("UpAxis", 2) writes P: "UpAxis",
		// "int", "Integer", "",2 on its own line.
		return std::string("\t\tP: \"") + Name + "\", \"int\", \"Integer\", \"\"," + std::to_string(Value) + "\n";
	}

	std::string ModelProperty(const char* Name, const std::array<double, 3>& Value)
	{
		return std::string("\t\t\tP: \"") + Name + "\", \"" + Name + "\", \"\", \"A\","
			+ JoinNumbers(std::vector<double>(Value.begin(), Value.end())) + "\n";
	}
}

std::string WriteGridCubeFbx(const std::filesystem::path& Path, int32 Divisions, const std::string& MaterialName, const FGridCubeScene& Scene)
{
	// PointOfGrid numbers each distinct grid corner in the order it is first seen; Points holds
	// three coordinates for each number.
	std::map<std::array<int32, 3>, int32> PointOfGrid;
	std::vector<double> Points;
	std::vector<int64> PolygonVertexIndex;
	std::vector<double> UVs;
	auto PointAt = [&](const std::array<int32, 3>& Grid) {
		const auto Found = PointOfGrid.find(Grid);
		if (Found != PointOfGrid.end())
		{
			return Found->second;
		}
		// A new index equals the map's size, so indices run 0, 1, 2 and so on with no gaps.
		const int32 Index = static_cast<int32>(PointOfGrid.size());
		PointOfGrid.emplace(Grid, Index);
		for (const int32 Coordinate : Grid)
		{
			// Grid values 0 to Divisions map to -Divisions to +Divisions, which centres the cube
			// on the origin. With Divisions 3, the values 0, 1, 2, 3 become -3, -1, 1, 3.
			Points.push_back(2.0 * Coordinate - Divisions);
		}
		return Index;
	};
	for (int32 Axis = 0; Axis < 3; ++Axis)
	{
		// U and V are the other two axes in cyclic order; for example, Axis 2 gives U = 0 and V =
		// 1.
		const int32 U = (Axis + 1) % 3;
		const int32 V = (Axis + 2) % 3;
		for (int32 Side = 0; Side < 2; ++Side)
		{
			for (int32 I = 0; I < Divisions; ++I)
			{
				for (int32 J = 0; J < Divisions; ++J)
				{
					// (I, J) to (I + 1, J + 1) runs anticlockwise about +Axis; the minimum side turns the other way.
					std::vector<std::array<int32, 2>> Corners = {{I, J}, {I + 1, J}, {I + 1, J + 1}, {I, J + 1}};
					if (Side == 0)
					{
						// Swapping the second and fourth corners reverses the loop while keeping
						// the first corner.
						std::swap(Corners[1], Corners[3]);
					}
					for (size_t Corner = 0; Corner < Corners.size(); ++Corner)
					{
						std::array<int32, 3> Grid;
						// Side 0 puts the face at grid 0 along Axis, and side 1 puts it at grid
						// Divisions.
						Grid[Axis] = Side * Divisions;
						Grid[U] = Corners[Corner][0];
						Grid[V] = Corners[Corner][1];
						const int32 Point = PointAt(Grid);
						// FBX marks a polygon's last corner by storing -index - 1, so point 5
						// closing a quad is written as -6.
						PolygonVertexIndex.push_back(Corner + 1 == Corners.size() ? -Point - 1 : Point);
						// UVs come from the face's own grid, so a point on an edge or corner gets
						// a separate UV from each face it lies on.
						UVs.push_back(double(Corners[Corner][0]) / Divisions);
						UVs.push_back(double(Corners[Corner][1]) / Divisions);
					}
				}
			}
		}
	}
	// There is one UV per polygon corner, and UV index i points at UV pair i.
	std::vector<int64> UVIndex(UVs.size() / 2);
	for (size_t Index = 0; Index < UVIndex.size(); ++Index)
	{
		UVIndex[Index] = static_cast<int64>(Index);
	}
	// An empty name leaves out all three parts together: the material layer, the material object
	// and its connection.
	const bool bHasMaterial = !MaterialName.empty();
	std::ofstream File(Path, std::ios::binary);
	File << "; FBX 7.4.0 project file\n"
			"FBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: 7400\n}\n"
			"GlobalSettings:  {\n\tVersion: 1000\n\tProperties70:  {\n"
		 << AxisProperty("UpAxis", Scene.UpAxis) << AxisProperty("UpAxisSign", Scene.UpAxisSign) << AxisProperty("FrontAxis", Scene.FrontAxis)
		 << AxisProperty("FrontAxisSign", Scene.FrontAxisSign) << AxisProperty("CoordAxis", Scene.CoordAxis)
		 << AxisProperty("CoordAxisSign", Scene.CoordAxisSign)
		 << "\t\tP: \"UnitScaleFactor\", \"double\", \"Number\", \"\",1\n"
			"\t}\n}\n"
			"Objects:  {\n"
			"\tGeometry: 100, \"Geometry::GridCube\", \"Mesh\" {\n"
		 << "\t\tVertices: *" << Points.size() << " {\n\t\t\ta: " << JoinNumbers(Points) << "\n\t\t}\n"
		 << "\t\tPolygonVertexIndex: *" << PolygonVertexIndex.size() << " {\n\t\t\ta: " << JoinNumbers(PolygonVertexIndex) << "\n\t\t}\n"
		 << "\t\tLayerElementUV: 0 {\n\t\t\tVersion: 101\n\t\t\tName: \"map1\"\n\t\t\tMappingInformationType: \"ByPolygonVertex\"\n"
			"\t\t\tReferenceInformationType: \"IndexToDirect\"\n"
		 << "\t\t\tUV: *" << UVs.size() << " {\n\t\t\t\ta: " << JoinNumbers(UVs) << "\n\t\t\t}\n"
		 << "\t\t\tUVIndex: *" << UVIndex.size() << " {\n\t\t\t\ta: " << JoinNumbers(UVIndex) << "\n\t\t\t}\n\t\t}\n";
	if (bHasMaterial)
	{
		File << "\t\tLayerElementMaterial: 0 {\n\t\t\tVersion: 101\n\t\t\tName: \"\"\n\t\t\tMappingInformationType: \"AllSame\"\n"
				"\t\t\tReferenceInformationType: \"IndexToDirect\"\n\t\t\tMaterials: *1 {\n\t\t\t\ta: 0\n\t\t\t}\n\t\t}\n";
	}
	File << "\t}\n"
			"\tModel: 200, \"Model::GridCube\", \"Mesh\" {\n\t\tVersion: 232\n\t\tProperties70:  {\n"
		 << ModelProperty("Lcl Translation", Scene.Translation) << ModelProperty("Lcl Rotation", Scene.Rotation)
		 << ModelProperty("Lcl Scaling", Scene.Scaling) << "\t\t}\n\t}\n";
	if (bHasMaterial)
	{
		File << "\tMaterial: 300, \"Material::" << MaterialName << "\", \"\" {\n\t\tVersion: 102\n\t\tShadingModel: \"phong\"\n\t}\n";
	}
	// The connections link geometry 100 to model 200 and model 200 to the scene root 0. Material
	// 300 is linked to the model only when it was written.
	File << "}\n"
			"Connections:  {\n\tC: \"OO\",100,200\n\tC: \"OO\",200,0\n";
	if (bHasMaterial)
	{
		File << "\tC: \"OO\",300,200\n";
	}
	File << "}\n";
	return Path.string();
}

std::filesystem::path MakeMeshTestDir(const char* Name)
{
	const std::filesystem::path Dir =
		std::filesystem::temp_directory_path() / ("SubdivMeshAssetTest-" + std::to_string(::getpid())) / Name;
	// Removes anything left under the same name and process id before creating the folder.
	std::filesystem::remove_all(Dir);
	std::filesystem::create_directories(Dir);
	return Dir;
}

UStaticMesh* ImportStaticMeshForTest(const std::string& FbxPath, const TCHAR* PackagePath)
{
	FString Error;
	UStaticMesh* Mesh = UnFbx::FFbxMeshImporter::ImportStaticMesh(FString(UTF8_TO_TCHAR(FbxPath.c_str())), CreatePackage(PackagePath),
		FName(*FPackageName::GetLongPackageAssetName(PackagePath)), RF_Public | RF_Standalone, Error);
	// A null mesh records a failure carrying the importer's error but still returns null, so
	// callers must check the result.
	EXPECT_NE(Mesh, nullptr) << TCHAR_TO_UTF8(*Error);
	return Mesh;
}
