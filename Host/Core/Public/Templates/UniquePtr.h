/*
 * TUniquePtr adds engine-style names over std::unique_ptr and inherits its constructors, so
 * ownership and deletion follow the standard rules.
 */
#pragma once

#include "CoreTypes.h"
#include "Templates/UnrealTemplate.h"

#include <memory>

/** Single-owner pointer with the engine's names over the standard one. */
template <typename T, typename Deleter = std::default_delete<T>>
class TUniquePtr : public std::unique_ptr<T, Deleter>
{
	using Super = std::unique_ptr<T, Deleter>;

public:
	using Super::Super;
	TUniquePtr() = default;
	TUniquePtr(Super&& Other)
		: Super(MoveTemp(Other)) {}
	/* Casting Other to its standard base lets the standard converting move apply. A pointer to a
	   derived type then moves into one to its base, and Other ends up empty. */
	template <typename U, typename E>
	TUniquePtr(TUniquePtr<U, E>&& Other)
		: Super(MoveTemp(static_cast<std::unique_ptr<U, E>&>(Other))) {}

	bool IsValid() const { return this->get() != nullptr; }
	T* Get() const { return this->get(); }
	T* Release() { return this->release(); }
	void Reset(T* NewPointer = nullptr) { this->reset(NewPointer); }
};

template <typename T, typename... ArgTypes>
TUniquePtr<T> MakeUnique(ArgTypes&&... Args)
{
	return TUniquePtr<T>(new T(Forward<ArgTypes>(Args)...));
}
