/*
 * Holds the scene's axis system and unit by value: the setters overwrite them and the getters
 * return copies. The scene builder fills both from the file's settings before making any objects.
 */
#pragma once

#include <fbxsdk/scene/fbxaxissystem.h>
#include <fbxsdk/scene/fbxsystemunit.h>

namespace fbxsdk
{
	/** The scene-wide settings read from the file's GlobalSettings. */
	class FBXSDK_DLL FbxGlobalSettings
	{
	public:
		void SetAxisSystem(const FbxAxisSystem& InAxisSystem) { AxisSystem = InAxisSystem; }
		FbxAxisSystem GetAxisSystem() const { return AxisSystem; }
		void SetSystemUnit(const FbxSystemUnit& InSystemUnit) { SystemUnit = InSystemUnit; }
		FbxSystemUnit GetSystemUnit() const { return SystemUnit; }

	private:
		FbxAxisSystem AxisSystem;
		FbxSystemUnit SystemUnit;
	};
}
