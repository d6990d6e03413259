#pragma once

#include "CoreMinimal.h"
#include "Templates/SharedPointer.h"

#include <gtest/gtest.h>

#include <string>

class AActor;
class FLogCapture;
class IDetailCustomization;
class FCorvaneEditorModule;
class UObject;
class UWorld;

/**
 * An editor as the module finds it at start-up: the plug-in listed, an editor engine, the property
 * editor loaded with the engine's own "SkeletalMeshComponent" layout (a customisation that adds the
 * category "EngineSkeletalMesh"), menus not yet up, the engine not yet initialised, not a commandlet.
 */
class FCorvaneEditorTest : public ::testing::Test
{
protected:
	virtual void SetUp() override;
	virtual void TearDown() override;

	/** Loads the editor module; null (with a test failure) when it does not load. */
	FCorvaneEditorModule* LoadEditorModule();
	void UnloadEditorModule();
	/** The delegate object of the engine's own skeletal mesh layout, to tell it from a wrapper. */
	const void* GetEngineSkeletalMeshLayoutOwner() const { return &EngineLayoutOwner; }
	/** The object the current "SkeletalMeshComponent" layout delegate is bound to, or null. */
	const void* GetSkeletalMeshLayoutOwner() const;
	/** An actor in an editor world with one registered component per mesh (skeletal or static), in order. */
	AActor* SpawnActorShowing(const TArray<UObject*>& Meshes);
	void Select(const TArray<AActor*>& Actors);

	UWorld* World = nullptr;

private:
	/** Makes the engine's own skeletal mesh details; its address tells the engine's layout from a wrapper. */
	struct FEngineLayoutOwner
	{
		TSharedRef<IDetailCustomization> MakeDetails();
	};

	FEngineLayoutOwner EngineLayoutOwner;
	bool bSavedIsEditor = false;
	bool bSavedIsRunning = false;
	bool bSavedIsCommandlet = false;
};

/** A failed cook's text as the user sees it: "Cook failed: ", then the first error the cook logged, which says why. */
std::string FailedCookStatus(const FLogCapture& Log);
