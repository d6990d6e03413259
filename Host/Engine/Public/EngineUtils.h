#pragma once

#include "CoreMinimal.h"
#include "Engine/Level.h"
#include "Engine/World.h"
#include "GameFramework/Actor.h"

/**
 * Walks the actors of a world's levels that are of class T (or a subclass), in level order and
 * spawn order, skipping actors that are being destroyed or marked as garbage. Do not spawn or
 * destroy actors while iterating.
 */
template <typename T>
class TActorIterator
{
public:
	explicit TActorIterator(const UWorld* InWorld, UClass* InClass = T::StaticClass())
		: World(InWorld)
		, Class(InClass)
	{
		Advance();
	}

	explicit operator bool() const { return Current != nullptr; }
	T* operator*() const { return Current; }
	T* operator->() const { return Current; }
	TActorIterator& operator++()
	{
		Advance();
		return *this;
	}

private:
	void Advance()
	{
		Current = nullptr;
		if (!World)
		{
			return;
		}
		const TArray<TObjectPtr<ULevel>>& Levels = World->GetLevels();
		while (LevelIndex < Levels.Num())
		{
			const ULevel* Level = Levels[LevelIndex];
			while (Level && ActorIndex < Level->Actors.Num())
			{
				AActor* Actor = Level->Actors[ActorIndex++];
				if (Actor && !Actor->IsGarbage() && !Actor->IsActorBeingDestroyed() && Actor->IsA(Class))
				{
					Current = static_cast<T*>(Actor);
					return;
				}
			}
			++LevelIndex;
			ActorIndex = 0;
		}
	}

	const UWorld* World;
	UClass* Class;
	int32 LevelIndex = 0;
	int32 ActorIndex = 0;
	T* Current = nullptr;
};

/** Range-for over TActorIterator: for (AActor* Actor : TActorRange<AActor>(World)). */
template <typename T>
class TActorRange
{
public:
	explicit TActorRange(const UWorld* InWorld, UClass* InClass = T::StaticClass())
		: World(InWorld)
		, Class(InClass)
	{
	}

	struct FIterator
	{
		TActorIterator<T> It;
		T* operator*() const { return *It; }
		FIterator& operator++()
		{
			++It;
			return *this;
		}
		bool operator!=(const FIterator&) const { return static_cast<bool>(It); }
	};

	FIterator begin() const { return FIterator{TActorIterator<T>(World, Class)}; }
	FIterator end() const { return FIterator{TActorIterator<T>(nullptr, Class)}; }

private:
	const UWorld* World;
	UClass* Class;
};
