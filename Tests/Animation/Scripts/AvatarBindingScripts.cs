using System;
using System.Reflection;
using System.Runtime.CompilerServices;
using KavraEngine;

namespace KavraTests
{
    public static class DescriptionProbe
    {
        // Hands the description to the test's native side, which keeps its conversion.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Convert(ref HumanDescription description);

        static HumanBone Human(string bone, string human, float k, int useDefaults)
        {
            HumanBone b = new HumanBone();
            b.boneName = bone;
            b.humanName = human;
            HumanLimit limit = new HumanLimit();
            limit.min = new Vector3(-k, -2 * k, -3 * k);
            limit.max = new Vector3(k, 2 * k, 3 * k);
            limit.center = new Vector3(0.5f * k, 0.25f * k, 0.125f * k);
            limit.axisLength = 7 * k;
            // The word itself: 1 means the defaults, anything else the values above.
            object boxed = limit;
            typeof(HumanLimit).GetField("m_UseDefaultValues", BindingFlags.NonPublic | BindingFlags.Instance).SetValue(boxed, useDefaults);
            b.limit = (HumanLimit)boxed;
            return b;
        }

        public static void Full()
        {
            HumanDescription d = new HumanDescription();
            d.human = new HumanBone[] { Human("bHips", "Hips", 1, 1), Human("bSpine", "Spine", 2, 0), Human("bHead", "Head", 3, 2) };
            SkeletonBone s0 = new SkeletonBone();
            s0.name = "Root";
            s0.position = new Vector3(1, 2, 3);
            s0.rotation = new Quaternion(0.5f, -0.5f, 0.5f, 0.5f);
            s0.scale = new Vector3(4, 5, 6);
            s0.transformModified = 3;
            SkeletonBone s1 = new SkeletonBone();
            s1.name = "Ünïcode";
            d.skeleton = new SkeletonBone[] { s0, s1 };
            d.upperArmTwist = 0.1f;
            d.lowerArmTwist = 0.2f;
            d.upperLegTwist = 0.3f;
            d.lowerLegTwist = 0.4f;
            d.armStretch = 0.5f;
            d.legStretch = 0.6f;
            d.feetSpacing = 0.7f;
            Convert(ref d);
        }

        public static void Empty()
        {
            HumanDescription d = new HumanDescription();
            d.feetSpacing = 2;
            Convert(ref d);
        }
    }

    public static class BuilderProbes
    {
        static string[] kBones = {
            "Hips", "LeftUpperLeg", "LeftLowerLeg", "LeftFoot", "RightUpperLeg", "RightLowerLeg", "RightFoot", "Spine",
            "Head", "LeftUpperArm", "LeftLowerArm", "LeftHand", "RightUpperArm", "RightLowerArm", "RightHand" };
        static int[] kParents = { -1, 0, 1, 2, 0, 4, 5, 0, 7, 7, 9, 10, 7, 12, 13 };

        // A character with a root, an armature and the fifteen required bones, each 0.1 from its parent.
        public static GameObject Character()
        {
            GameObject character = new GameObject("Hero");
            GameObject armature = new GameObject("Armature");
            armature.transform.parent = character.transform;
            GameObject[] made = new GameObject[kBones.Length];
            for (int i = 0; i < kBones.Length; ++i)
            {
                made[i] = new GameObject("b" + kBones[i]);
                made[i].transform.parent = kParents[i] < 0 ? armature.transform : made[kParents[i]].transform;
                made[i].transform.localPosition = new Vector3(0.05f * (i % 3), 0.1f, 0);
            }
            return character;
        }

        public static HumanDescription Description()
        {
            HumanDescription d = new HumanDescription();
            d.human = new HumanBone[kBones.Length];
            for (int i = 0; i < kBones.Length; ++i)
            {
                d.human[i].humanName = kBones[i];
                d.human[i].boneName = "b" + kBones[i];
                HumanLimit limit = new HumanLimit();
                limit.useDefaultValues = true;
                d.human[i].limit = limit;
            }
            d.skeleton = new SkeletonBone[0];
            return d;
        }

        public static Avatar Human(GameObject go) { return AvatarBuilder.BuildHumanAvatar(go, Description()); }

        public static string Results(GameObject go)
        {
            Avatar human = AvatarBuilder.BuildHumanAvatar(go, Description());
            Avatar empty = AvatarBuilder.BuildHumanAvatar(go, new HumanDescription());
            Avatar generic = AvatarBuilder.BuildGenericAvatar(go, "bSpine");
            Avatar missing = AvatarBuilder.BuildGenericAvatar(go, "missing");
            Avatar plain = AvatarBuilder.BuildGenericAvatar(go, null);
            return human.isValid + "," + human.isHuman + "|" + empty.isValid + "," + empty.isHuman + "|" + generic.isValid +
                   "," + generic.isHuman + "|" + missing.isValid + "|" + plain.isValid + "|" +
                   Outcome.Of(() => AvatarBuilder.BuildHumanAvatar(null, Description())) + "|" +
                   Outcome.Of(() => AvatarBuilder.BuildGenericAvatar(null, "x"));
        }

        // The avatar's queries for one bone, as numbers.
        public static float[] Queries(Avatar a, int bone)
        {
            Quaternion pre = a.GetPreRotation(bone);
            Quaternion post = a.GetPostRotation(bone);
            Quaternion zyPost = a.GetZYPostQ(bone, new Quaternion(0, 0, 0, 1), new Quaternion(0.6f, 0, 0, 0.8f));
            Quaternion roll = a.GetZYRoll(bone, new Vector3(0.5f, -0.25f, 0.125f));
            Vector3 sign = a.GetLimitSign(bone);
            float axis = a.GetAxisLength(bone);
            bool collider = HumanTrait.HasCollider(a, bone);
            return new float[] { pre.x, pre.y, pre.z, pre.w, post.x, post.y, post.z, post.w, zyPost.x, zyPost.y, zyPost.z, zyPost.w,
                                 roll.x, roll.y, roll.z, roll.w, sign.x, sign.y, sign.z, axis, collider ? 1 : 0 };
        }

        public static void Edit(Avatar a)
        {
            a.SetMuscleMinMax(0, -10.0f, 20.0f);
            a.SetParameter(6, 0.25f);
        }

        public static string NullAvatar()
        {
            return Outcome.Of(() => HumanTrait.HasCollider(null, 0));
        }
    }

    public static class TraitProbes
    {
        public static string Counts()
        {
            return HumanTrait.MuscleCount + "|" + HumanTrait.BoneCount + "|" + HumanTrait.MuscleName.Length + "|" +
                   HumanTrait.BoneName.Length + "|" + HumanTrait.BoneName[0] + "|" + HumanTrait.BoneName[53] + "|" +
                   HumanTrait.MuscleName[0] + "|" + HumanTrait.RequiredBoneCount + "|" + HumanTrait.RequiredBone(0) + "," +
                   HumanTrait.RequiredBone(9) + "|" + HumanTrait.MuscleFromBone(0, 0) + "," + HumanTrait.BoneFromMuscle(91);
        }
        public static float[] Defaults()
        {
            float[] o = new float[2 * 96];
            for (int i = -2; i < 94; ++i)
            {
                o[2 * (i + 2)] = HumanTrait.GetMuscleDefaultMin(i);
                o[2 * (i + 2) + 1] = HumanTrait.GetMuscleDefaultMax(i);
            }
            return o;
        }
    }

    public static class OverrideProbes
    {
        static string Names(AnimationClip[] clips)
        {
            string text = "";
            foreach (AnimationClip c in clips)
                text += (c == null ? "null" : c.name) + ",";
            return text;
        }

        public static AnimatorOverrideController made;

        public static string Edit(RuntimeAnimatorController baseController, AnimationClip walk, AnimationClip jog)
        {
            AnimatorOverrideController o = new AnimatorOverrideController();
            made = o;
            string empty = Names(o.GetOverrideClips()) + "|" + Names(o.GetOriginalClips()) + "|" + (o.runtimeAnimatorController == null);
            o.runtimeAnimatorController = baseController;
            o["walk"] = jog;
            string byName = o["walk"].name + "," + (o["idle"] == null);
            o[walk] = jog;
            AnimationClipPair[] pairs = o.clips;
            return empty + "|" + (o.runtimeAnimatorController == baseController) + "|" + byName + "|" + o[walk].name + "|" +
                   Names(o.GetOriginalClips()) + "|" + Names(o.GetOverrideClips()) + "|" + pairs.Length + "," +
                   (pairs[0].overrideClip == null) + "," + pairs[1].overrideClip.name;
        }

        public static string After(AnimatorOverrideController o)
        {
            return Names(o.GetOverrideClips()) + "|" + (o.runtimeAnimatorController == null);
        }

        public static void SetBase(AnimatorOverrideController o, RuntimeAnimatorController c) { o.runtimeAnimatorController = c; }
    }
}
