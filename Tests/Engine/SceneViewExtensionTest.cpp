/*
 * Checks the scene view extension registry. An extension made by
 * FSceneViewExtensions::NewExtension stays gathered only while a strong reference to it lives
 * outside the registry, and gathered extensions are ordered by descending GetPriority.
 * FCountingExtension only reports the fixed priority it was given. IsActive looks for an extension
 * by address in the gathered list.
 */
#include "CoreMinimal.h"
#include "SceneViewExtension.h"

#include <gtest/gtest.h>

namespace
{
	class FCountingExtension : public FSceneViewExtensionBase
	{
	public:
		FCountingExtension(const FAutoRegister& AutoRegister, int32 InPriority)
			: FSceneViewExtensionBase(AutoRegister), Priority(InPriority) {}

		virtual int32 GetPriority() const override { return Priority; }

	private:
		int32 Priority;
	};

	// Compares addresses, because gathering hands out shared references rather than the test's own
	// pointer.
	bool IsActive(const ISceneViewExtension* Extension)
	{
		for (const TSharedRef<ISceneViewExtension, ESPMode::ThreadSafe>& Active : FSceneViewExtensions::GatherActiveExtensions())
		{
			if (&Active.Get() == Extension)
			{
				return true;
			}
		}
		return false;
	}

	TEST(SceneViewExtensionTest, TheEngineHoldsExtensionsOnlyWeakly)
	{
		TSharedPtr<FCountingExtension, ESPMode::ThreadSafe> Extension = FSceneViewExtensions::NewExtension<FCountingExtension>(0);
		const ISceneViewExtension* Raw = Extension.Get();
		EXPECT_TRUE(IsActive(Raw));

		TWeakPtr<FCountingExtension, ESPMode::ThreadSafe> Weak = Extension;
		// Resetting the creator's only strong reference destroys the extension, so the registry's
		// weak entry expires and the extension is no longer gathered.
		Extension.Reset();
		EXPECT_FALSE(Weak.IsValid()) << "the creator's reference was the only strong one";
		EXPECT_FALSE(IsActive(Raw));
	}

	TEST(SceneViewExtensionTest, ActiveExtensionsComeHighestPriorityFirst)
	{
		TSharedRef<FCountingExtension, ESPMode::ThreadSafe> Low = FSceneViewExtensions::NewExtension<FCountingExtension>(-5);
		TSharedRef<FCountingExtension, ESPMode::ThreadSafe> High = FSceneViewExtensions::NewExtension<FCountingExtension>(10);

		const TArray<TSharedRef<ISceneViewExtension, ESPMode::ThreadSafe>> Active = FSceneViewExtensions::GatherActiveExtensions();
		// Expects exactly two, so it relies on the earlier test's extension having expired.
		// Priority 10 must come before -5.
		ASSERT_EQ(Active.Num(), 2);
		EXPECT_EQ(&Active[0].Get(), &High.Get());
		EXPECT_EQ(&Active[1].Get(), &Low.Get());
	}
}
