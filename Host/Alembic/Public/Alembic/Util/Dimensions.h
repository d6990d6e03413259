/*
 * A list of sizes, one per axis, whose rank is the list length. numPoints multiplies the sizes
 * into an element count, rootPtr exposes the storage and is null at rank 0, and equality compares
 * the rank and every size.
 */
#pragma once

#include <cstddef>
#include <vector>

namespace Alembic::Util
{
	template <class T>
	class BaseDimensions
	{
	public:
		BaseDimensions() = default;
		explicit BaseDimensions(const T& iSize)
			: m_vector(1, iSize) {}

		std::size_t rank() const { return m_vector.size(); }
		// Growing the rank appends zero sizes, so numPoints is 0 until they are set; shrinking it
		// drops trailing axes.
		void setRank(std::size_t iRank) { m_vector.resize(iRank, T(0)); }

		T& operator[](std::size_t i) { return m_vector[i]; }
		const T& operator[](std::size_t i) const { return m_vector[i]; }

		T* rootPtr() { return m_vector.empty() ? nullptr : m_vector.data(); }
		const T* rootPtr() const { return m_vector.empty() ? nullptr : m_vector.data(); }

		// Product of all dimensions; 0 for rank 0.
		std::size_t numPoints() const
		{
			if (m_vector.empty())
			{
				return 0;
			}
			std::size_t Points = 1;
			for (const T& Each : m_vector)
			{
				// For example, sizes {2, 3, 4} give 24, and any zero size makes the count 0.
				Points *= static_cast<std::size_t>(Each);
			}
			return Points;
		}

		bool operator==(const BaseDimensions& iOther) const { return m_vector == iOther.m_vector; }
		bool operator!=(const BaseDimensions& iOther) const { return !(*this == iOther); }

	private:
		std::vector<T> m_vector;
	};

	using Dimensions = BaseDimensions<std::size_t>;
} // namespace Alembic::Util
