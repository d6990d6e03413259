using System.IO;
using UnrealBuildTool;

public class CorvaneEditor : ModuleRules
{
	public CorvaneEditor(ReadOnlyTargetRules Target) : base(Target)
	{
		PCHUsage = PCHUsageMode.UseExplicitOrSharedPCHs;

		// The public headers declare a Blueprint function library and an asset factory.
		PublicDependencyModuleNames.AddRange(new string[] { "Core", "CoreUObject", "Engine", "UnrealEd" });
		PrivateDependencyModuleNames.AddRange(new string[] { "Corvane" });

		// The static-mesh bake writes a mesh description and announces the asset it creates.
		PrivateDependencyModuleNames.AddRange(new string[] { "MeshDescription", "StaticMeshDescription", "AssetRegistry" });

		// The editor integration: style set, menus and toolbar, details panels, selection.
		PrivateDependencyModuleNames.AddRange(new string[] { "Projects", "SlateCore", "Slate", "ToolMenus", "PropertyEditor" });

		// Cache copy questions are modal over the main frame.
		PrivateDependencyModuleNames.AddRange(new string[] { "MainFrame" });

		// Migrated assets carry their Alembic caches along through the asset tools' migration event.
		PrivateDependencyModuleNames.AddRange(new string[] { "AssetTools" });

		// The Alembic cook asks for a cache in a file dialog and publishes into the content browser's selected folder.
		PrivateDependencyModuleNames.AddRange(new string[] { "DesktopPlatform", "ContentBrowser", "ContentBrowserData" });

		// OpenSubdiv's Far layer (uniform refinement and stencil tables), CPU library only.
		PrivateDefinitions.Add("OSD_STATIC=0");
		PublicSystemLibraries.Add("osdCPU");

		// OpenSubdiv allocates with std::vector: the cook catches its std::bad_alloc to refuse a cook that runs out of memory.
		bEnableExceptions = true;

		// The Autodesk FBX SDK, read only by the FBX cage reader.
		AddEngineThirdPartyPrivateStaticDependencies(Target, "FBX");
	}
}
