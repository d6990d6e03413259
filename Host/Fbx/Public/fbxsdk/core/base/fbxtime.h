#pragma once

#include <fbxsdk/fbxsdk_def.h>

#include <limits>

#define FBXSDK_TC_INFINITY (std::numeric_limits<long long>::max())
#define FBXSDK_TIME_INFINITE fbxsdk::FbxTime(FBXSDK_TC_INFINITY)
#define FBXSDK_TIME_ZERO fbxsdk::FbxTime(0)

namespace fbxsdk
{
	/** A time in the SDK's ticks. Only the static (default) pose is evaluated, so every time gives it. */
	class FbxTime
	{
	public:
		FbxTime(FbxLongLong InTicks = 0)
			: Ticks(InTicks) {}
		FbxLongLong Get() const { return Ticks; }
		void Set(FbxLongLong InTicks) { Ticks = InTicks; }

	private:
		FbxLongLong Ticks;
	};
}
