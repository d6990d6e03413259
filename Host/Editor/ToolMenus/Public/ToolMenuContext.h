#pragma once

#include "CoreMinimal.h"
#include "UObject/Object.h"
#include "Templates/Casts.h"
#include "UObject/WeakObjectPtr.h"

/** What a menu is opened for: context objects that entries' actions and dynamic entries read. */
struct FToolMenuContext
{
	FToolMenuContext() = default;
	explicit FToolMenuContext(UObject* InContext) { AddObject(InContext); }

	void AddObject(UObject* InObject)
	{
		if (InObject)
		{
			ContextObjects.Add(InObject);
		}
	}
	/** The first live context object of type T, or null. */
	template <typename T>
	T* FindContext() const
	{
		for (const TWeakObjectPtr<UObject>& Object : ContextObjects)
		{
			if (T* Found = Cast<T>(Object.Get()))
			{
				return Found;
			}
		}
		return nullptr;
	}

private:
	TArray<TWeakObjectPtr<UObject>> ContextObjects;
};
