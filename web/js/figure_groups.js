// The figures of a priced claim in groups of related figures, so that a
// reader finds the factors, the rates, the stay, the outlier and the blend
// together rather than in the order of the records.

/** The groups, each with its figures in reading order. */
export const kFigureGroups = [
  {
    title: "Factors",
    names: ["region_factor", "group_factor", "secondary_factor", "age_factor", "site_factor", "first_day_factor", "ratio_factor", "area_index", "index_share", "region_share"],
  },
  {
    title: "Rates",
    names: ["standard_day_rate", "standard_treatment_rate", "base_index_portion", "base_region_portion", "area_base_rate", "day_rate"],
  },
  { title: "Stay", names: ["stay_payment", "ratio_stay_payment", "treatment_payment"] },
  {
    title: "Outlier",
    names: ["estimated_cost", "outlier_fixed_amount", "threshold_index_portion", "threshold_region_portion", "outlier_threshold", "cost_over_threshold", "excess_per_day", "outlier_payment"],
  },
  { title: "Blend", names: ["blend_indicator", "total_payment", "facility_portion", "blended_total_payment"] },
];

/** The title of the group of figures no other group names. */
export const kOtherGroup = "The claim and the calculation";

/**
 * The names of an answer in groups: [{ title, names }] in the order of
 * kFigureGroups, then every name no group lists, in the answer's order.
 * Groups without a name of the answer are left out.
 */
export function groupFigures(names) {
  const given = new Set(names);
  const grouped = new Set(kFigureGroups.flatMap((group) => group.names));
  const groups = kFigureGroups.map(({ title, names: listed }) => ({ title, names: listed.filter((name) => given.has(name)) }));
  groups.push({ title: kOtherGroup, names: names.filter((name) => !grouped.has(name)) });
  return groups.filter((group) => group.names.length > 0);
}
