using UnrealBuildTool;

public class Corvane : ModuleRules
{
	public Corvane(ReadOnlyTargetRules Target) : base(Target)
	{
		PCHUsage = PCHUsageMode.UseExplicitOrSharedPCHs;

		PublicDependencyModuleNames.AddRange(new string[] { "Core", "CoreUObject", "Engine", "RHI", "RenderCore" });
		PrivateDependencyModuleNames.AddRange(new string[] { "Projects" });

		// The cage reader and the frame stream read Alembic caches; its matrices are Imath's.
		AddEngineThirdPartyPrivateStaticDependencies(Target, "Imath");
		PrivateDependencyModuleNames.Add("AlembicLib");

		// The Alembic library reports a damaged or unreadable cache by throwing: the cage reader and the frame stream catch it.
		bEnableExceptions = true;
	}
}
