#pragma once
// Finding and making the aggregate of one class on an object (DuTrans) or a texture (TxtInfo),
// for the static GetOrCreate of the aggregate classes.
//
// An aggregate is present when its id is below the table's count and the slot is not null.
// GetOrCreateAgg answers the present one or makes a new one (count 0), puts it in the slot (the
// table takes the only reference, growing with null slots as needed) and answers it. `Agg` has a
// static GetAggID() and a default constructor. Never null; no failure but the allocation's.

namespace zel {

// The aggregate of class `Agg` on `holder`, or null (no reference added).
template <class Agg, class Holder>
Agg* FindAgg(const Holder* holder) {
    if (!holder) return nullptr;
    return static_cast<Agg*>(holder->GetAgg(Agg::GetAggID()));
}

template <class Agg, class Holder>
Agg* GetOrCreateAgg(Holder* holder) {
    if (Agg* a = FindAgg<Agg>(holder)) return a;
    Agg* made = new Agg;
    holder->SetAgg(Agg::GetAggID(), made);
    return made;
}

} // namespace zel
